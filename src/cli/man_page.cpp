// Writes the manual page of `tondoreel` from its template, with the OPTIONS entries made from
// the same option table that --help prints, so the two cannot drift apart. Runs at build time
// only; it is not installed.
//
// Usage: tondoreel_man_page TEMPLATE OUTPUT
// The template's line "@OPTIONS@" is replaced by one .TP entry per option.

#include <QCommandLineOption>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdio>

#include "cli_options.h"

namespace {

const QString MARKER = QStringLiteral("@OPTIONS@");

// Plain text as roff: a backslash becomes \e, every character beyond ASCII a named glyph (the
// page stays ASCII whatever the descriptions hold), and a line never starts with a control
// character.
QString roff_text(const QString& text) {
    QString out;
    for (const char32_t c : text.toUcs4()) {
        if (c == U'\\') {
            out += QStringLiteral("\\e");
        } else if (c > 0x7e) {
            out += QStringLiteral("\\[u%1]").arg(
                QString::number(static_cast<uint>(c), 16).toUpper(), 4, QChar(u'0'));
        } else {
            out += QChar(static_cast<char16_t>(c));
        }
    }
    if (out.startsWith(u'.') || out.startsWith(u'\'')) {
        out.prepend(QStringLiteral("\\&"));
    }
    return out;
}

// A hyphen that `man` must show as the ASCII minus of an option, not as a typographic hyphen.
QString minus_signs(const QString& text) {
    QString out = text;
    return out.replace(u'-', QStringLiteral("\\-"));
}

// The option's names as they are typed, in bold, and its value's name in italics:
// "\fB\-p\fR, \fB\-\-profile\fR \fINAME\fR".
QString entry_tag(const QCommandLineOption& option) {
    QStringList names;
    for (const QString& name : option.names()) {
        const QString dashes = name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
        names << QStringLiteral("\\fB%1\\fR").arg(minus_signs(dashes + name));
    }
    QString tag = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty()) {
        tag += QStringLiteral(" \\fI%1\\fR").arg(roff_text(option.valueName()));
    }
    return tag;
}

// The description of --help, with the options it names in bold and a lone "-" (standard input)
// as a minus sign.
QString entry_body(const QCommandLineOption& option) {
    static const QRegularExpression OPTION_WORD(
        QStringLiteral("(^|[\\s(])(--?[A-Za-z0-9][A-Za-z0-9-]*|-(?=[\\s,)]))"));
    const QString text = roff_text(option.description());
    QString out;
    qsizetype done = 0;
    for (auto it = OPTION_WORD.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += text.mid(done, match.capturedStart(2) - done);
        const QString word = minus_signs(match.captured(2));
        out += word == QStringLiteral("\\-") ? word : QStringLiteral("\\fB%1\\fR").arg(word);
        done = match.capturedEnd(2);
    }
    return out + text.mid(done);
}

QString options_section() {
    QStringList lines;
    for (const QCommandLineOption& option : tondoreel::cli_option_table()) {
        lines << QStringLiteral(".TP") << entry_tag(option) << entry_body(option);
    }
    return lines.join(u'\n');
}

int fail(const QString& message) {
    std::fprintf(stderr, "tondoreel_man_page: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        return fail(QStringLiteral("usage: tondoreel_man_page TEMPLATE OUTPUT"));
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return fail(
            QStringLiteral("cannot read %1: %2").arg(source.fileName(), source.errorString()));
    }
    QStringList lines = QString::fromUtf8(source.readAll()).split(u'\n');
    const qsizetype marker = lines.indexOf(MARKER);
    if (marker < 0 || lines.lastIndexOf(MARKER) != marker) {
        return fail(QStringLiteral("%1 needs exactly one line %2").arg(source.fileName(), MARKER));
    }
    lines[marker] = options_section();

    QFile target(QString::fromLocal8Bit(argv[2]));
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        target.write(lines.join(u'\n').toUtf8()) < 0 || !target.flush()) {
        return fail(
            QStringLiteral("cannot write %1: %2").arg(target.fileName(), target.errorString()));
    }
    return 0;
}
