/*
 * Keeps registry keys as a tree of owned nodes under an unnamed root and walks it one path part at
 * a time. Reads and removals locate keys with Find, which never adds anything, while AddKey and
 * SetValue use FindOrCreate, which fills in missing levels. Both match names through EqualsNoCase.
 * Query results are copies, so later changes to the tree do not affect them. Nothing here locks,
 * so callers sharing a tree between threads must serialise changes against other access.
 */
#include "RegistryTree.h"

#include <algorithm>

namespace rtx {

std::vector<std::string> SplitKeyPath(const std::string& keyPath)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : keyPath) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(std::move(part));
            // A moved-from string has an unspecified value, so it must be cleared before the next
            // part is collected.
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

// Bytes outside a..z pass through unchanged, so accented letters in UTF-8 still differ by case.
std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool EqualsNoCase(const std::string& a, const std::string& b)
{
    // Upper-casing keeps the length, so comparing sizes first avoids two string copies for most
    // mismatches.
    return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

cRegistryTree::cRegistryTree() : root_(std::make_unique<cKey>()) {}
cRegistryTree::~cRegistryTree() = default;

// An empty path, or one of backslashes only, yields the root. The tree owns the returned key, and
// the pointer is valid until that key or a parent is removed.
const cRegistryTree::cKey* cRegistryTree::Find(const std::string& keyPath) const
{
    const cKey* key = root_.get();
    for (const std::string& part : SplitKeyPath(keyPath)) {
        auto it = std::find_if(key->subkeys.begin(), key->subkeys.end(),
                               [&](const auto& k) { return EqualsNoCase(k->name, part); });
        if (it == key->subkeys.end())
            return nullptr;
        key = it->get();
    }
    return key;
}

cRegistryTree::cKey* cRegistryTree::FindOrCreate(const std::string& keyPath)
{
    const std::vector<std::string> parts = SplitKeyPath(keyPath);
    // Checked before anything is created, so a refused path leaves no partial parents behind: 512
    // parts pass, 513 do not.
    if (parts.size() > kMaxKeyDepth)
        return nullptr;
    cKey* key = root_.get();
    for (const std::string& part : parts) {
        auto it = std::find_if(key->subkeys.begin(), key->subkeys.end(),
                               [&](const auto& k) { return EqualsNoCase(k->name, part); });
        if (it == key->subkeys.end()) {
            key->subkeys.push_back(std::make_unique<cKey>());
            // The spelling used at creation stays; later paths in another case find this key
            // without renaming it.
            key->subkeys.back()->name = part;
            // Each key is held by its own unique_ptr, so this pointer survives later growth of the
            // parent's vector.
            key = key->subkeys.back().get();
        } else {
            key = it->get();
        }
    }
    return key;
}

bool cRegistryTree::AddKey(const std::string& keyPath)
{
    return FindOrCreate(keyPath) != nullptr;
}

bool cRegistryTree::SetValue(const std::string& keyPath, const std::string& name, const std::string& data)
{
    cKey* key = FindOrCreate(keyPath);
    if (!key)
        return false;
    for (cRegistryValue& value : key->values) {
        if (EqualsNoCase(value.name, name)) {
            // Only the data changes; the value keeps its position and its first spelling of the
            // name.
            value.data = data;
            return true;
        }
    }
    key->values.push_back({name, data});
    return true;
}

void cRegistryTree::RemoveKey(const std::string& keyPath)
{
    std::vector<std::string> parts = SplitKeyPath(keyPath);
    if (parts.empty())
        return; // the root itself stays
    const std::string last = parts.back();
    parts.pop_back();
    // For A\B\C this becomes A\B\, whose trailing backslash SplitKeyPath ignores. A single-part
    // path leaves it empty, so Find returns the root as parent.
    std::string parentPath;
    for (const std::string& part : parts)
        parentPath += part + "\\";
    // Find is shared with the const readers; casting its result is valid because this method is
    // non-const and the keys are not const objects.
    cKey* parent = const_cast<cKey*>(Find(parentPath));
    if (!parent)
        return;
    // Erasing the owning pointer destroys the whole subtree with it.
    std::erase_if(parent->subkeys, [&](const auto& k) { return EqualsNoCase(k->name, last); });
}

void cRegistryTree::RemoveValue(const std::string& keyPath, const std::string& name)
{
    cKey* key = const_cast<cKey*>(Find(keyPath));
    if (!key)
        return;
    std::erase_if(key->values, [&](const auto& v) { return EqualsNoCase(v.name, name); });
}

std::optional<std::vector<std::string>> cRegistryTree::SubkeyNames(const std::string& keyPath) const
{
    const cKey* key = Find(keyPath);
    if (!key)
        return std::nullopt;
    // A key without subkeys gives an empty list, which callers can tell from the nullopt of a
    // missing key.
    std::vector<std::string> names;
    names.reserve(key->subkeys.size());
    for (const auto& sub : key->subkeys)
        names.push_back(sub->name);
    return names;
}

std::optional<std::vector<cRegistryValue>> cRegistryTree::Values(const std::string& keyPath) const
{
    const cKey* key = Find(keyPath);
    if (!key)
        return std::nullopt;
    return key->values;
}

std::optional<std::string> cRegistryTree::Value(const std::string& keyPath, const std::string& valueName) const
{
    const cKey* key = Find(keyPath);
    if (!key)
        return std::nullopt;
    // SetValue keeps names unique within a key whatever their case, so the first match is the only
    // one.
    for (const cRegistryValue& value : key->values)
        if (EqualsNoCase(value.name, valueName))
            return value.data;
    return std::nullopt;
}

} // namespace rtx
