# When ctest counts a Qt Test program as skipped. A QSKIP prints "SKIP   : ..." and the program
# still exits with 0, which ctest would count as passed; but matching any skip line would also
# report a program with failed rows as skipped, since a match overrides the exit status. Qt's
# closing "Totals:" line is matched instead, and only when nothing failed.
set(TONDOREEL_QT_SKIP_REGEX "(^|\n)Totals: [0-9]+ passed, 0 failed, [1-9][0-9]* skipped")
