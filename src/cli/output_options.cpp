/*
 * Adds the options for palette shape, strip height, format and CSV to the command's option table,
 * and turns what the parser found for them into fields of CliOptions. One OutputOptions object
 * ties the steps together: its options go into the table, and the same object is later used to ask
 * the parser for their values. Reading goes value by value, then checks the combinations, and the
 * first problem comes back as text for the user.
 */
#include "output_options.h"

#include <QRegularExpression>
#include <optional>

#include "core/naming/palette_form.h"
#include "core/render/strip_renderer.h"

namespace tondoreel {

namespace {

// The help texts below say "a quarter" in plain words, so a new divisor stops the build until they
// are reworded.
static_assert(STRIP_HEIGHT_DIVISOR == 4, "--strip-height's help calls the default a quarter");

QString text_of(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The option's first long name as the user typed it: "--shape".
QString spelled(const QCommandLineOption& option) {
    return QStringLiteral("--") + option.names().constLast();
}

// At most nine digits pass, so toInt cannot overflow (999999999 fits in an int); a sign, a decimal
// point or an empty text gives nullopt.
std::optional<int> strip_height_from(const QString& text) {
    static const QRegularExpression DIGITS(QStringLiteral("^[0-9]{1,9}$"));
    if (!DIGITS.match(text).hasMatch() || !STRIP_HEIGHT_LIMIT.admits(text.toInt())) {
        return std::nullopt;
    }
    return text.toInt();
}

// Options that make no sense together; empty when there are none.
QString combination_error(const QCommandLineParser& parser, const OutputOptions& o,
                          const CliOptions& options) {
    // isSet counts only what was typed, not defaults: --shape disc is refused here although disc
    // is the default.
    if (options.colors_only()) {
        for (const QCommandLineOption* drawing : {&o.shape, &o.strip_height, &o.format}) {
            if (parser.isSet(*drawing)) {
                return QStringLiteral("%1 draws palettes; --colors-only draws none")
                    .arg(spelled(*drawing));
            }
        }
    }
    if (parser.isSet(o.strip_height) && options.run.palette_form.shape != PaletteShape::STRIP) {
        return QStringLiteral("--strip-height applies to --shape strip");
    }
    // Comes before the --colors-only check, which would otherwise tell someone using --from-colors
    // to add --colors-only.
    if (parser.isSet(o.csv) && parser.isSet(QStringLiteral("from-colors"))) {
        return QStringLiteral("--csv prints the colours of a scan; --from-colors draws palettes");
    }
    if (parser.isSet(o.csv) && !options.colors_only()) {
        return QStringLiteral("--csv prints the colours of --colors-only; add it");
    }
    // The parser is asked as well, so a json flag that is on without --json having been typed is
    // no clash.
    if (parser.isSet(o.csv) && options.json && parser.isSet(QStringLiteral("json"))) {
        return QStringLiteral("--csv and --json print the same colours; choose one");
    }
    return {};
}

}  // namespace

OutputOptions::OutputOptions()
    : shape("shape",
            QStringLiteral("Draw each palette as a disc (default) or a strip: the wedges as "
                           "vertical bands from left to right, -r pixels wide and a quarter of "
                           "that high, named ..._strip.png. A strip has no background for -t."),
            "SHAPE", text_of(shape_name(PaletteShape::DISC))),
      strip_height("strip-height",
                   QStringLiteral("Height of a strip in pixels, %1 to %2 (default: a quarter of "
                                  "-r).")
                       .arg(STRIP_HEIGHT_LIMIT.low)
                       .arg(STRIP_HEIGHT_LIMIT.high),
                   "N"),
      format("format",
             QStringLiteral("png (default) or svg: the palette as an SVG drawing with the "
                            "wedges and colours of the PNG, for print at any size; its title "
                            "names the video, profile and wedge count."),
             "FORMAT", text_of(format_name(PaletteFormat::PNG))),
      csv("csv",
          "With --colors-only: print the colours as CSV instead of JSON, a header and then one "
          "row per wedge: video, wedge, start and end in seconds, r, g, b and hex.") {}

// With -t's entry at index 3, the three go to 4, 5 and 6 in this order. A name that is not in the
// table puts the option at the end.
void insert_output_options(QList<QCommandLineOption>& table, const OutputOptions& o) {
    const auto after = [&table](const QString& name) {
        for (qsizetype i = 0; i < table.size(); ++i) {
            if (table[i].names().contains(name)) {
                return i + 1;
            }
        }
        return table.size();
    };
    qsizetype at = after(QStringLiteral("transparent"));
    for (const QCommandLineOption* option : {&o.shape, &o.strip_height, &o.format}) {
        table.insert(at++, *option);
    }
    // Looked up only now, since the insertions above may have shifted the entry.
    table.insert(after(QStringLiteral("colors-only")), o.csv);
}

// On an error, `options` may already be partly changed: a bad format is found after the shape has
// been stored.
QString read_output_options(const QCommandLineParser& parser, const OutputOptions& o,
                            CliOptions& options) {
    PaletteForm& form = options.run.palette_form;
    const QString shape_text = parser.value(o.shape);
    const auto shape = shape_named(shape_text.toLower().toStdString());
    if (!shape) {
        return QStringLiteral("Shape must be disc or strip, not '%1'").arg(shape_text);
    }
    form.shape = *shape;
    const QString format_text = parser.value(o.format);
    const auto format = format_named(format_text.toLower().toStdString());
    if (!format) {
        return QStringLiteral("Format must be png or svg, not '%1'").arg(format_text);
    }
    form.format = *format;
    if (parser.isSet(o.strip_height)) {
        const QString text = parser.value(o.strip_height);
        const auto height = strip_height_from(text);
        if (!height) {
            // The typed text is filled in last, so a "%2" inside it is not taken for a
            // placeholder.
            return QStringLiteral("Strip height must be a whole number from %1 to %2, not '%3'")
                .arg(STRIP_HEIGHT_LIMIT.low)
                .arg(STRIP_HEIGHT_LIMIT.high)
                .arg(text);
        }
        form.strip_height = *height;
    }
    // Needs the shape stored above, and json as it was before --csv clears it below.
    if (QString clash = combination_error(parser, o, options); !clash.isEmpty()) {
        return clash;
    }
    if (parser.isSet(o.csv)) {
        options.csv = true;
        options.json = false;  // the same lines, as a table
    }
    return {};
}

}  // namespace tondoreel
