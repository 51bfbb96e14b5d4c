#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tondoreel {

// The first argument of `arguments` (program name first) that the options of `table` do not
// take, read the way the parser reads them: "--name" and "--name=value", and single-dash
// groups of one-letter options ("-tq", "-r64"), whose option with a value takes the rest of
// the group or the next argument. Nothing after "--" counts, nor a lone "-".
std::optional<QString> first_unknown_argument(const QStringList& arguments,
                                              const QList<QCommandLineOption>& table);

// The usage error for a parse that met unknown options. The parser's own text names the
// letters of a group ("Unknown options: w, e, i.") and never the argument, and a name that
// begins with "-" is read as options however real the file: the text names the argument and
// tells how to give it as a name. `parser_error` alone when it already names an argument that
// is no file.
QString unknown_argument_error(const QStringList& arguments, const QList<QCommandLineOption>& table,
                               const QString& parser_error);

}  // namespace tondoreel
