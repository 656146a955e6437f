#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zorvane {

// A map that iterates in insertion order. Overwriting a key keeps its place;
// removing and adding it again moves it to the end. Answer maps are sent and
// topic maps are shown in this order, so neither may be sorted by key.
template<typename K, typename V, typename Hash = std::hash<K>>
class OrderedMap
{
public:
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;
    using iterator = typename std::vector<value_type>::iterator;

    bool contains(const K &key) const { return m_index.count(key) != 0; }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

    const V *find(const K &key) const
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_items[it->second].second;
    }
    V *find(const K &key)
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_items[it->second].second;
    }
    std::optional<V> value(const K &key) const
    {
        const V *v = find(key);
        return v ? std::optional<V>(*v) : std::nullopt;
    }

    // Adds the pair, or replaces the value in place when the key is present.
    void set(const K &key, V value)
    {
        if (V *existing = find(key)) {
            *existing = std::move(value);
            return;
        }
        m_index.emplace(key, m_items.size());
        m_items.emplace_back(key, std::move(value));
    }

    V &operator[](const K &key)
    {
        if (V *existing = find(key))
            return *existing;
        m_index.emplace(key, m_items.size());
        m_items.emplace_back(key, V{});
        return m_items.back().second;
    }

    bool remove(const K &key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return false;
        const std::size_t pos = it->second;
        m_index.erase(it);
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(pos));
        for (auto &entry : m_index)
            if (entry.second > pos)
                --entry.second;
        return true;
    }

    void clear()
    {
        m_items.clear();
        m_index.clear();
    }

    std::vector<K> keys() const
    {
        std::vector<K> out;
        out.reserve(m_items.size());
        for (const auto &item : m_items)
            out.push_back(item.first);
        return out;
    }

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }

    bool operator==(const OrderedMap &other) const { return m_items == other.m_items; }

private:
    std::vector<value_type> m_items;
    std::unordered_map<K, std::size_t, Hash> m_index;
};

} // namespace zorvane
