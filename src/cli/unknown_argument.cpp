/*
 * Finds the argument that made option parsing fail and words the usage error around it. The scan
 * walks the arguments as the parser would, looking each option up in the table and stepping over
 * option values, so that a value beginning with "-" is not taken for an option. The error builder
 * runs that scan first, then weighs the result against the files on disk and the parser's own
 * text.
 */
#include "unknown_argument.h"

#include <QFileInfo>

namespace tondoreel {

namespace {

// The pointer leads into `table`, so it is good only while that list lives unchanged.
const QCommandLineOption* option_named(const QList<QCommandLineOption>& table,
                                       const QString& name) {
    for (const QCommandLineOption& option : table) {
        if (option.names().contains(name)) {
            return &option;
        }
    }
    return nullptr;
}

bool takes_value(const QCommandLineOption* option) {
    return option != nullptr && !option->valueName().isEmpty();
}

}  // namespace

std::optional<QString> first_unknown_argument(const QStringList& arguments,
                                              const QList<QCommandLineOption>& table) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == QLatin1String("--")) {
            return std::nullopt;
        }
        if (argument.startsWith(QLatin1String("--"))) {
            // Only the first "=" splits: "--name=a=b" is looked up as "name".
            const QString name = argument.mid(2).section(u'=', 0, 0);
            const QCommandLineOption* option = option_named(table, name);
            if (option == nullptr) {
                return argument;
            }
            if (takes_value(option) && !argument.contains(u'=')) {
                ++i;  // its value, whatever it looks like
            }
            continue;
        }
        if (!argument.startsWith(u'-') || argument.size() == 1) {
            continue;  // a name
        }
        // With "r" taking a value, "-r64" stops at index 1 and 64 is never looked up as letters;
        // in "-tr 64" the "r" is last, so the next argument is skipped.
        for (qsizetype letter = 1; letter < argument.size(); ++letter) {
            const QCommandLineOption* option = option_named(table, argument.mid(letter, 1));
            if (option == nullptr) {
                return argument;
            }
            if (takes_value(option)) {
                if (letter == argument.size() - 1) {
                    ++i;  // the value is the next argument
                }
                break;  // the rest of the group is the value
            }
        }
    }
    return std::nullopt;
}

QString unknown_argument_error(const QStringList& arguments, const QList<QCommandLineOption>& table,
                               const QString& parser_error) {
    const std::optional<QString> argument = first_unknown_argument(arguments, table);
    if (!argument) {
        return parser_error;
    }
    const bool is_file = QFileInfo::exists(*argument);
    const bool named_by_parser = argument->startsWith(QLatin1String("--"));
    if (named_by_parser && !is_file) {
        return parser_error;
    }
    const QString what = is_file ? QStringLiteral("is a file here, but was read as options")
                                 : QStringLiteral("was not understood");
    // One arg() call fills all the places in a single pass, so a "%2" inside the argument stays as
    // typed.
    return QStringLiteral(
               "'%1' %2 (%3); to give a name that begins with '-', put -- before "
               "it: -- %1")
        .arg(*argument, what, parser_error.trimmed());
}

}  // namespace tondoreel
