// An in-memory registry: keys with their subkeys and values in the order they were added.
// Both Linux registry views build one of these and answer discovery's reads from it, so a scan
// works on a snapshot and a device that vanishes half-way cannot leave it half-read.
#pragma once

#include "RegistryView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rtx {

// The registry nests keys at most 512 levels deep; deeper paths are refused, which also keeps
// a hostile export file from building a tree whose destruction would exhaust the stack.
constexpr size_t kMaxKeyDepth = 512;

class cRegistryTree : public cRegistryView {
public:
    cRegistryTree();
    ~cRegistryTree() override;

    // Creates the key and any missing parents; an existing key is kept. False for a path deeper
    // than kMaxKeyDepth, which is not added.
    bool AddKey(const std::string& keyPath);
    // Sets a value, creating the key; a value of the same name (any case) is replaced in place.
    // False (nothing set) for a path deeper than kMaxKeyDepth.
    bool SetValue(const std::string& keyPath, const std::string& name, const std::string& data);
    // Removes a key and everything under it; a missing key is fine.
    void RemoveKey(const std::string& keyPath);
    // Removes one value; a missing value is fine.
    void RemoveValue(const std::string& keyPath, const std::string& name);

    std::optional<std::vector<std::string>> SubkeyNames(const std::string& keyPath) const override;
    std::optional<std::vector<cRegistryValue>> Values(const std::string& keyPath) const override;
    std::optional<std::string> Value(const std::string& keyPath, const std::string& valueName) const override;

private:
    struct cKey {
        std::string name;
        std::vector<std::unique_ptr<cKey>> subkeys;
        std::vector<cRegistryValue> values;
    };

    const cKey* Find(const std::string& keyPath) const;
    cKey* FindOrCreate(const std::string& keyPath);

    std::unique_ptr<cKey> root_;
};

// Splits a key path at backslashes, dropping empty parts ("A\\B\" gives A, B).
std::vector<std::string> SplitKeyPath(const std::string& keyPath);
// ASCII upper-casing, the only case folding the registry rules need.
std::string UpperAscii(std::string text);
bool EqualsNoCase(const std::string& a, const std::string& b);

} // namespace rtx
