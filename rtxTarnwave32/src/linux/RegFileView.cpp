/*
 * Turns the text of a registry export into a cRegistryTree. LoadRegExportFile reads a size-limited
 * file and passes its bytes to ParseRegExport, which converts them to UTF-8, joins continued
 * lines, checks the header and then applies the lines in file order. The current key carries over
 * from a key line to the value lines after it. ParseData reduces each kind of value to text. Lines
 * that cannot be read are skipped and counted, so one bad line does not spoil the rest.
 */
#include "RegFileView.h"

#include "../DriverLog.h"

#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtx {

namespace {

// Export files describing a handful of devices are a few kilobytes; anything beyond this is
// not a registry export we should hold in memory.
constexpr off_t kMaxFileBytes = 16 * 1024 * 1024;

// Writes one code point as one to four bytes: the lead byte holds the top bits, each following
// byte six more. U+20AC gives E2 82 AC. The caller must not pass surrogates or values above
// U+10FFFF, which are not checked here.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16LE bytes to UTF-8; an unpaired surrogate becomes U+FFFD, an odd last byte is dropped.
std::string Utf16LeToUtf8(const std::string& bytes, size_t offset = 0)
{
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unitAt = [&](size_t i) {
        // The casts to unsigned char stop bytes from 0x80 up from being sign-extended into the
        // other half of the unit.
        return static_cast<uint16_t>(static_cast<unsigned char>(bytes[i])
                                     | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    for (size_t i = offset; i + 1 < bytes.size(); i += 2) {
        uint32_t unit = unitAt(i);
        // i + 3 must exist, or the second unit of the pair would be read past the end.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            uint32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half of the pair supplies ten bits: D83D DE00 gives 0x10000 + 0xF400 +
                // 0x200 = U+1F600.
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                // Skips the low unit; the loop's own step skips the high one.
                i += 2;
                continue;
            }
        }
        // Reached by a high unit without its partner and by a low unit on its own. The unit after
        // it is examined afresh in the next round.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            unit = 0xFFFD;
        AppendUtf8(out, unit);
    }
    return out;
}

std::string UpToNul(const std::string& data)
{
    size_t nul = data.find('\0');
    return nul == std::string::npos ? data : data.substr(0, nul);
}

std::string Trim(const std::string& text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    // Text of blanks only has no first character to cut from and becomes empty.
    if (begin == std::string::npos)
        return {};
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    // The length test comes first, so a text shorter than the prefix is never compared.
    return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Reads a quoted string starting at text[pos] == '"'; handles \\ and \" escapes. On success
// pos is left after the closing quote.
bool ReadQuoted(const std::string& text, size_t& pos, std::string& out)
{
    if (pos >= text.size() || text[pos] != '"')
        return false;
    out.clear();
    for (size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            // The character after a backslash is taken literally whatever it is, so an escaped
            // quote does not end the string.
            out += text[++i];
        } else if (c == '"') {
            pos = i + 1;
            return true;
        } else {
            out += c;
        }
    }
    // No closing quote was found: pos is unchanged, but out may hold part of the text.
    return false;
}

// The value of one hexadecimal digit, or -1 for any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads two-digit bytes parted by commas, blanks or backslashes: "41,00" gives two bytes. Repeated
// separators are harmless, but "4" and "414" are refused. On failure bytes may hold what was read
// so far.
bool ParseHexBytes(const std::string& text, std::string& bytes)
{
    bytes.clear();
    int nibbles = 0;
    unsigned value = 0;
    for (char c : text) {
        if (c == ',' || c == ' ' || c == '\t' || c == '\\' || c == '\r' || c == '\n') {
            if (nibbles == 1 || nibbles > 2)
                return false;
            if (nibbles == 2)
                bytes += static_cast<char>(value);
            nibbles = 0;
            value = 0;
            continue;
        }
        const int digit = HexDigit(c);
        if (digit < 0)
            return false;
        value = value * 16 + static_cast<unsigned>(digit);
        ++nibbles;
    }
    // The last byte has no separator after it, so it is checked and stored here.
    if (nibbles == 1 || nibbles > 2)
        return false;
    if (nibbles == 2)
        bytes += static_cast<char>(value);
    return true;
}

// The data part of a value line ("..." / dword:... / hex(N):...) as text up to its first NUL.
bool ParseData(const std::string& dataText, bool unicodeFile, std::string& text)
{
    if (!dataText.empty() && dataText[0] == '"') {
        size_t pos = 0;
        std::string value;
        // Only blanks may follow the closing quote; anything else makes the line bad.
        if (!ReadQuoted(dataText, pos, value) || !Trim(dataText.substr(pos)).empty())
            return false;
        text = value;
        return true;
    }
    if (StartsWithNoCase(dataText, "dword:")) {
        std::string digits = Trim(dataText.substr(6));
        // Eight digits are the most that fit into 32 bits.
        if (digits.empty() || digits.size() > 8)
            return false;
        uint32_t number = 0;
        for (char c : digits) {
            const int digit = HexDigit(c);
            if (digit < 0)
                return false;
            number = number * 16 + static_cast<uint32_t>(digit);
        }
        std::string bytes;
        // The number is laid out low byte first and then read as text: dword:00000041 gives "A",
        // while dword:00000100 starts with a zero byte and gives an empty text.
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((number >> (8 * i)) & 0xFF);
        text = UpToNul(bytes);
        return true;
    }
    if (StartsWithNoCase(dataText, "hex")) {
        size_t colon = dataText.find(':');
        if (colon == std::string::npos)
            return false;
        std::string kind = dataText.substr(3, colon - 3); // "" or "(N)"
        std::string bytes;
        if (!ParseHexBytes(dataText.substr(colon + 1), bytes))
            return false;
        // Text types (1 string, 2 expandable, 7 multi-string) are UTF-16 in Unicode exports.
        const bool textType = kind == "(1)" || kind == "(2)" || kind == "(7)";
        if (textType && unicodeFile) {
            std::string decoded = Utf16LeToUtf8(bytes);
            // 41,00,42,00,00,00 becomes "AB". Of a multi-string only the first string remains,
            // because the cut is at the first NUL.
            text = UpToNul(decoded);
        } else {
            // Other types, and text types in a REGEDIT4 file, keep their bytes without conversion.
            text = UpToNul(bytes);
        }
        return true;
    }
    return false;
}

// Key path below HKEY_LOCAL_MACHINE, or nullopt for another hive.
std::optional<std::string> LocalMachinePath(const std::string& fullPath)
{
    for (const char* root : {"HKEY_LOCAL_MACHINE", "HKLM"}) {
        std::string prefix = root;
        if (EqualsNoCase(fullPath, prefix))
            return std::string();
        // The backslash is part of the comparison, so a root name that merely begins with HKLM
        // does not match. HKLM\System\X gives System\X, and the bare root gives an empty path.
        if (StartsWithNoCase(fullPath, prefix + "\\"))
            return fullPath.substr(prefix.size() + 1);
    }
    return std::nullopt;
}

} // namespace

// Returns a tree in every case, empty when the text is blank or has another header. badLines may
// be null.
std::unique_ptr<cRegistryTree> ParseRegExport(const std::string& fileBytes, size_t* badLines)
{
    auto tree = std::make_unique<cRegistryTree>();
    size_t bad = 0;

    std::string text;
    // Decided by the header line, not by the byte-order mark: a version 5.00 export saved as UTF-8
    // still has its hex text in UTF-16.
    bool unicodeFile = false;
    if (fileBytes.size() >= 2 && static_cast<unsigned char>(fileBytes[0]) == 0xFF
        && static_cast<unsigned char>(fileBytes[1]) == 0xFE) {
        text = Utf16LeToUtf8(fileBytes, 2);
    } else if (fileBytes.size() >= 3 && fileBytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        text = fileBytes.substr(3);
    } else {
        text = fileBytes;
    }

    // Logical lines: a line ending in a backslash continues on the next (long hex data).
    std::vector<std::string> lines;
    {
        std::string current;
        size_t start = 0;
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            std::string trimmed = Trim(line);
            if (!current.empty()) {
                // Continuation lines are usually indented, so they are trimmed before joining.
                current += trimmed;
            } else {
                current = line;
            }
            if (!current.empty() && current.back() == '\\' && Trim(current).rfind('[', 0) != 0
                && current.find("=hex") != std::string::npos) {
                current.pop_back();
            } else {
                lines.push_back(std::move(current));
                current.clear();
            }
            start = end + 1;
        }
        // The text ended while a continuation was still expected; what was collected is kept as a
        // line.
        if (!current.empty())
            lines.push_back(std::move(current));
    }

    size_t first = 0;
    while (first < lines.size() && Trim(lines[first]).empty())
        ++first;
    if (first == lines.size()) {
        if (badLines)
            *badLines = 0;
        return tree;
    }
    // The comparison is exact, including case; only blanks around the header are ignored.
    const std::string header = Trim(lines[first]);
    if (header == "Windows Registry Editor Version 5.00") {
        unicodeFile = true;
    } else if (header != "REGEDIT4") {
        // Not a registry export: nothing of it is trusted.
        if (badLines)
            *badLines = lines.size() - first;
        return tree;
    }

    // Unset means that value lines have no target: before the first key, after a bad or deleted
    // key, or in another hive. Only the last case sets otherHive and so is not counted as bad.
    std::optional<std::string> currentKey;
    bool otherHive = false; // values of keys outside HKEY_LOCAL_MACHINE are skipped quietly
    for (size_t i = first + 1; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']') {
                ++bad;
                currentKey.reset();
                otherHive = false;
                continue;
            }
            otherHive = false;
            std::string inner = line.substr(1, line.size() - 2);
            // A minus after the bracket, as in [-HKLM\X], deletes the key instead of adding it.
            const bool deletion = !inner.empty() && inner[0] == '-';
            if (deletion)
                inner.erase(0, 1);
            currentKey = LocalMachinePath(inner);
            if (!currentKey) {
                otherHive = true;
                continue;
            }
            if (deletion) {
                tree->RemoveKey(*currentKey);
                currentKey.reset();
            } else if (!tree->AddKey(*currentKey)) {
                ++bad; // nested deeper than any registry key can be
                currentKey.reset();
            }
            continue;
        }
        if (!currentKey) {
            // A value line outside any key (or of another hive's key) has nowhere to go.
            if (!otherHive && (line[0] == '"' || line[0] == '@'))
                ++bad;
            continue;
        }
        std::string name;
        size_t pos = 0;
        if (line[0] == '@') {
            // @ stands for the key's default value, which is stored under the empty name.
            pos = 1;
        } else if (!ReadQuoted(line, pos, name)) {
            ++bad;
            continue;
        }
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos >= line.size() || line[pos] != '=') {
            ++bad;
            continue;
        }
        const std::string dataText = Trim(line.substr(pos + 1));
        // A bare minus deletes the value. The text "-" still has its quotes at this point and so
        // is not mistaken for it.
        if (dataText == "-") {
            tree->RemoveValue(*currentKey, name);
            continue;
        }
        std::string data;
        if (!ParseData(dataText, unicodeFile, data)) {
            ++bad;
            continue;
        }
        // Lines are applied in order, after any deletions above them in the file.
        tree->SetValue(*currentKey, name, data);
    }
    if (badLines)
        *badLines = bad;
    return tree;
}

// Null means the file could not be opened, read or accepted for its kind or size; a readable file
// that is no registry export gives an empty tree instead.
std::unique_ptr<cRegistryTree> LoadRegExportFile(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        LogDriver("registry file %s cannot be opened", path.c_str());
        return nullptr;
    }
    struct stat info {};
    // Checks the descriptor that is then read, not the path, which could name another file by
    // then.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxFileBytes) {
        LogDriver("registry file %s is not a regular file of plausible size", path.c_str());
        ::close(fd);
        return nullptr;
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            LogDriver("registry file %s could not be read", path.c_str());
            ::close(fd);
            return nullptr;
        }
        if (got == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(got));
        // The size is tested again while reading, because the file may have grown since fstat.
        if (bytes.size() > static_cast<size_t>(kMaxFileBytes)) {
            ::close(fd);
            return nullptr;
        }
    }
    ::close(fd);
    size_t badLines = 0;
    auto tree = ParseRegExport(bytes, &badLines);
    if (badLines)
        LogDriver("registry file %s: %zu line(s) not understood and skipped", path.c_str(), badLines);
    return tree;
}

} // namespace rtx
