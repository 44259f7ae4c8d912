#pragma once
#include <deque>
#include <optional>
#include <utility>

namespace ravelpix {

// What a host takes in between passes (keys, dropped files), in the order it came, until the
// program reads it.
template <typename Item> class ArrivalQueue {
  public:
    void push(Item item) { m_items.push_back(std::move(item)); }
    std::optional<Item> pop() {
        if (m_items.empty()) return std::nullopt;
        Item item = std::move(m_items.front());
        m_items.pop_front();
        return item;
    }
    bool empty() const { return m_items.empty(); }

  private:
    std::deque<Item> m_items;
};

} // namespace ravelpix
