// Ordered dictionaries keyed by names that compare without regard to case.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

// Strict weak order on byte strings after upper-casing a-z. Other bytes keep
// their value and compare as signed 8-bit numbers; a proper prefix is less.
struct NoCaseLess {
    bool operator()(const std::string& a, const std::string& b) const {
        const std::size_t n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            const signed char ca = Upper(a[i]);
            const signed char cb = Upper(b[i]);
            if (ca != cb) return ca < cb;
        }
        return a.size() < b.size();
    }

private:
    static signed char Upper(char c) {
        return static_cast<signed char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
};

// A map from names to values that ignores case in lookups, remembers the
// order in which names were first added and the letter case of that first
// spelling. Iteration for the user follows Keys(); the map's own order is
// NoCaseLess.
template <class V>
class NameMap {
public:
    using Map = std::map<std::string, V, NoCaseLess>;

    // The value of name, appending name (in this spelling) and a default value
    // when absent: reading creates.
    V& At(const std::string& name) {
        const auto found = m_Map.find(name);
        if (found != m_Map.end()) return found->second;
        m_Keys.push_back(name);
        return m_Map.emplace(name, V{}).first->second;
    }

    // The value of a name known to be present; an absent name is inserted in
    // the map alone, without a place in the key order.
    V& FindOrInsert(const std::string& name) { return m_Map[name]; }

    // Lookups that never insert: null when absent.
    const V* Find(const std::string& name) const {
        const auto found = m_Map.find(name);
        return found == m_Map.end() ? nullptr : &found->second;
    }
    V* Find(const std::string& name) {
        const auto found = m_Map.find(name);
        return found == m_Map.end() ? nullptr : &found->second;
    }

    bool Contains(const std::string& name) const { return m_Map.count(name) != 0; }

    void Erase(const std::string& name) {
        const NoCaseLess less;
        const auto key = std::find_if(m_Keys.begin(), m_Keys.end(), [&](const std::string& k) {
            return !less(k, name) && !less(name, k);
        });
        if (key == m_Keys.end()) return;
        m_Map.erase(*key);
        m_Keys.erase(key);
    }

    void Clear() {
        m_Map.clear();
        m_Keys.clear();
    }

    const std::vector<std::string>& Keys() const { return m_Keys; }
    std::string KeyAt(std::size_t i) const { return m_Keys.at(i); }
    std::size_t Size() const { return m_Keys.size(); }
    bool Empty() const { return m_Keys.empty(); }

    // The entries in map order (ascending by NoCaseLess).
    const Map& Entries() const { return m_Map; }

    bool operator==(const NameMap&) const = default;

private:
    Map m_Map;
    std::vector<std::string> m_Keys;
};
