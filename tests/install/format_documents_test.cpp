// The documents that list the supported video formats, read as they stand in the source tree
// and compared with VIDEO_FORMATS: a new row there fails here until every list names it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/naming/video_extensions.h"

namespace tondoreel {
namespace {

std::string source_file(const std::string& name) {
    std::ifstream in(std::string(TONDOREEL_SOURCE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name << " cannot be read";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every `from` in `text` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A wrapped paragraph as one line: line breaks and the indentation after them are one blank.
std::string unwrapped(const std::string& text) {
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == '\n' || c == ' ') {
            blank = true;
            continue;
        }
        if (blank && !out.empty()) {
            out += ' ';
        }
        blank = false;
        out += c;
    }
    return out;
}

// ".mp4, .avi, ..., .m4v": the list the README and the manual page give.
std::string extension_list() {
    std::string list;
    for (const VideoFormat& format : VIDEO_FORMATS) {
        list += (list.empty() ? "" : ", ") + std::string(format.extension);
    }
    return list;
}

TEST(FormatDocumentsTest, LauncherAnnouncesTheMimeTypeOfEveryFormat) {
    std::string line = "MimeType=";
    for (const VideoFormat& format : VIDEO_FORMATS) {
        line += std::string(format.mime_type) + ";";
    }
    const std::string desktop = source_file("data/org.tondoreel.TondoreelPro.desktop");
    EXPECT_NE(desktop.find("\n" + line + "\n"), std::string::npos)
        << "data/org.tondoreel.TondoreelPro.desktop should say\n"
        << line;
}

TEST(FormatDocumentsTest, ManualPageAndReadmeListEveryExtension) {
    const std::string sentence =
        "supported videos directly inside it (" + extension_list() + "), taken in name order";
    // roff's "\&" keeps a line that starts with a dot from being read as a request.
    const std::string page = unwrapped(replaced(source_file("data/man/tondoreel.1.in"), "\\&", ""));
    EXPECT_NE(page.find(sentence), std::string::npos)
        << "data/man/tondoreel.1.in should say \"" << sentence << "\"";
    const std::string readme = unwrapped(source_file("README.md"));
    EXPECT_NE(readme.find(sentence), std::string::npos)
        << "README.md should say \"" << sentence << "\"";
}

// The batch guide's lists are find commands that pick the same files the program takes.
TEST(FormatDocumentsTest, BatchGuidesFindCommandsTakeEveryExtension) {
    std::string expression = "\\(";
    for (const VideoFormat& format : VIDEO_FORMATS) {
        expression += std::string(expression == "\\(" ? "" : " -o") + " -iname '*" +
                      std::string(format.extension) + "'";
    }
    expression += " \\)";
    const std::string guide = unwrapped(replaced(source_file("docs/batch.md"), "\\\n", ""));
    const std::string command = "find . -type f ";
    int commands = 0;
    for (std::size_t at = guide.find(command); at != std::string::npos;
         at = guide.find(command, at + 1)) {
        ++commands;
        EXPECT_EQ(guide.compare(at + command.size(), expression.size(), expression), 0)
            << "docs/batch.md: a find command should take " << expression << ", not "
            << guide.substr(at + command.size(), expression.size());
    }
    EXPECT_GT(commands, 0) << "docs/batch.md has no find command";
}

}  // namespace
}  // namespace tondoreel
