#include "platform/ini_file.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

} // namespace

bool ParseProfileInt(const std::string& text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i >= text.size() || text[i] < '0' || text[i] > '9')
        return false;
    int64_t number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    if (negative)
        number = -number;
    if (number < std::numeric_limits<int32_t>::min() || number > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

TIniFile::TLine TIniFile::ParseLine(const std::string& text)
{
    TLine line;
    line.m_text = text;
    const std::string trimmed = Trim(text);
    if (trimmed.empty() || trimmed[0] == ';')
        return line;
    if (trimmed[0] == '[') {
        const size_t close = trimmed.find(']');
        if (close != std::string::npos) {
            line.m_bHeader = true;
            line.m_section = Trim(trimmed.substr(1, close - 1));
        }
        return line;
    }
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos)
        return line;
    line.m_key = Trim(trimmed.substr(0, equals));
    std::string value = Trim(trimmed.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    line.m_value = value;
    return line;
}

bool TIniFile::Load(const std::string& path)
{
    m_lines.clear();
    m_lineEnd = "\n";
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string content = buffer.str();
    if (content.find("\r\n") != std::string::npos)
        m_lineEnd = "\r\n";
    size_t start = 0;
    while (start < content.size()) {
        size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        std::string text = content.substr(start, end - start);
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        m_lines.push_back(ParseLine(text));
        start = end + 1;
    }
    return true;
}

std::string TIniFile::Text() const
{
    std::string text;
    for (const TLine& line : m_lines)
        text += line.m_text + m_lineEnd;
    return text;
}

bool TIniFile::Save(const std::string& path) const
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        const std::string text = Text();
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int TIniFile::FindSection(const std::string& section) const
{
    for (size_t i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].m_bHeader && SameName(m_lines[i].m_section, section))
            return static_cast<int>(i);
    return -1;
}

const std::string* TIniFile::Find(const std::string& section, const std::string& key) const
{
    const int header = FindSection(section);
    if (header < 0)
        return nullptr;
    for (size_t i = static_cast<size_t>(header) + 1; i < m_lines.size() && !m_lines[i].m_bHeader; ++i)
        if (!m_lines[i].m_key.empty() && SameName(m_lines[i].m_key, key))
            return &m_lines[i].m_value;
    return nullptr;
}

std::string TIniFile::GetString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const
{
    const std::string* value = Find(section, key);
    return value != nullptr ? *value : defaultValue;
}

int32_t TIniFile::GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const
{
    const std::string* text = Find(section, key);
    int32_t value = 0;
    if (text == nullptr || !ParseProfileInt(*text, value))
        return defaultValue;
    return value;
}

void TIniFile::SetString(const std::string& section, const std::string& key, const std::string& value)
{
    // A line end inside the value would split the line: it becomes a blank.
    std::string clean = value;
    for (char& c : clean)
        if (c == '\r' || c == '\n')
            c = ' ';
    const std::string text = key + "=" + clean;
    const int header = FindSection(section);
    if (header < 0) {
        // A new section goes at the end, after a blank line when the file does not end with one.
        if (!m_lines.empty() && !Trim(m_lines.back().m_text).empty())
            m_lines.push_back(ParseLine(""));
        m_lines.push_back(ParseLine("[" + section + "]"));
        m_lines.push_back(ParseLine(text));
        return;
    }
    size_t lastContent = static_cast<size_t>(header);
    size_t i = static_cast<size_t>(header) + 1;
    for (; i < m_lines.size() && !m_lines[i].m_bHeader; ++i) {
        if (!m_lines[i].m_key.empty() && SameName(m_lines[i].m_key, key)) {
            m_lines[i] = ParseLine(text);
            return;
        }
        if (!Trim(m_lines[i].m_text).empty())
            lastContent = i;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), ParseLine(text));
}

int32_t GetPrivateProfileInt(const std::string& section, const std::string& key, int32_t defaultValue,
                             const std::string& path)
{
    TIniFile file;
    file.Load(path);
    return file.GetInt(section, key, defaultValue);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path)
{
    TIniFile file;
    file.Load(path);
    return file.GetString(section, key, defaultValue);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key, const std::string& value,
                               const std::string& path)
{
    TIniFile file;
    file.Load(path);
    file.SetString(section, key, value);
    return file.Save(path);
}
