// Private-profile (ini) files: "[section]" headers and "key=value" lines, read and written the way the
// program's settings file has always been treated.
//
// - Section and key names compare without regard to ASCII letter case; the first matching section and, in it,
//   the first matching key win. Lines starting with ';' and lines without '=' are not keys.
// - Names and values are trimmed of blanks and tabs; a value enclosed in one pair of double quotes loses them.
// - A missing file or key gives the default. The integer reader takes an optional sign and the leading digits
//   as far as they go; a value without a leading number, or one that does not fit 32 bits, gives the default.
// - Reading never writes the file. Writing a key replaces its first line in place, or appends it to the end of
//   the section's lines, or appends the section at the end of the file; every other line is kept as it was.
//   The new file is written to a temporary file beside it and renamed into place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TIniFile {
public:
    // Reads the file; a missing or unreadable file leaves the object empty (false).
    bool Load(const std::string& path);
    // The text of the file as it would be written.
    std::string Text() const;
    // Writes the lines to path + ".tmp" and renames it over path; false when either step fails.
    bool Save(const std::string& path) const;

    // The trimmed value, or nullptr when the key is missing.
    const std::string* Find(const std::string& section, const std::string& key) const;
    std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    int32_t GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const;
    void SetString(const std::string& section, const std::string& key, const std::string& value);

private:
    struct TLine {
        std::string m_text;     // the line as read, without its line end
        std::string m_key;      // trimmed key name of a key line; empty for other lines
        std::string m_value;    // trimmed value of a key line
        std::string m_section;  // trimmed section name of a header line
        bool m_bHeader = false;
    };
    // Index of the first header line of the section, or -1.
    int FindSection(const std::string& section) const;
    static TLine ParseLine(const std::string& text);

    std::vector<TLine> m_lines;
    std::string m_lineEnd = "\n";
};

// Parses an integer the way the private-profile reader does (see above); false when there is no leading number
// or it does not fit 32 bits.
bool ParseProfileInt(const std::string& text, int32_t& value);

// One-call forms that read the file each time (the reading forms never write it).
int32_t GetPrivateProfileInt(const std::string& section, const std::string& key, int32_t defaultValue,
                             const std::string& path);
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path);
bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path);
