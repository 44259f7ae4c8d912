#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "platform/key.hpp"

namespace ravelpix {

// What the pointer device reports once per pass: the position in screen pixels and the
// button word (bit 0 left, bit 1 right, bit 2 middle).
struct PointerSample {
    int screen_x = 0;
    int screen_y = 0;
    std::uint16_t buttons = 0;
    friend bool operator==(const PointerSample&, const PointerSample&) = default;
};

inline constexpr std::uint16_t left_button_bit = 1;
inline constexpr std::uint16_t right_button_bit = 2;
inline constexpr std::uint16_t middle_button_bit = 4;

// The button word as the program reads it once a pass. A click that begins and ends between
// two reads still reads as down once, so no click is lost to the pass rate. A script sets the
// word as it is instead.
class ButtonLatch {
  public:
    void press(std::uint16_t bit) {
        m_held = static_cast<std::uint16_t>(m_held | bit);
        m_pressed = static_cast<std::uint16_t>(m_pressed | bit);
    }
    void release(std::uint16_t bit) { m_held = static_cast<std::uint16_t>(m_held & ~bit); }
    void set(std::uint16_t buttons) { m_held = buttons, m_pressed = 0; }
    // What the next read gives, without taking it.
    std::uint16_t peek() const { return static_cast<std::uint16_t>(m_held | m_pressed); }
    // The buttons down now or pressed since the last read.
    std::uint16_t read() {
        const std::uint16_t buttons = peek();
        m_pressed = 0;
        return buttons;
    }
    // Presses made while the program was not reading the pointer are not commands.
    void forget_presses() { m_pressed = 0; }
    // No button down and none pressed since the last read.
    bool idle() const { return peek() == 0; }
    bool pressed_since_read() const { return m_pressed != 0; }
    // Every button pressed since the last read is up again: a whole click waits to be read.
    bool click_made() const { return m_pressed != 0 && (m_pressed & m_held) == 0; }
    std::uint16_t held() const { return m_held; }

  private:
    std::uint16_t m_held = 0;
    std::uint16_t m_pressed = 0;
};

// What arrives between passes (keys, dropped files), in the order it came, until read.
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
    void clear() { m_items.clear(); }

  private:
    std::deque<Item> m_items;
};

// Something dropped on the program: a file by its path, or something that is no local file
// (a text, a link).
struct Drop {
    std::string path;
    bool local = true;
};

// Told what the program takes out of its input, as it takes it: what a recording writes down.
class InputObserver {
  public:
    virtual ~InputObserver() = default;
    virtual void pointer_read(const PointerSample& sample) = 0;
    // waited: taken by a wait for a key rather than by a pass's look for one.
    virtual void key_taken(const Key& key, bool waited) = 0;
    virtual void clock_read(int seconds_since_midnight) = 0;
    virtual void drop_taken(const Drop& drop) = 0;
    virtual void notice_taken(const std::string&) {} // a line the host told the prompt box
};

// The program's input: hosts post into it what arrived (the pointer, keys, drops, the clock)
// and the program reads it as its passes and dialogues come to it. It never waits.
class Input {
  public:
    // Posted by a host.
    void move_pointer(int screen_x, int screen_y) { m_x = screen_x, m_y = screen_y; }
    // A press is read where it was made: its events may come with the moves after it (a
    // starved display server sends them late), and the click must not land there. A click
    // made before the one still unread was read keeps passes of its own: one down, one up
    // (up to a flood's worth, past which further clicks merge with the one waiting).
    void press(std::uint16_t bit) {
        if (m_buttons.click_made() && m_due.size() < 2 * max_due_clicks) {
            const std::uint16_t held = m_buttons.held();
            m_due.push_back(PointerSample{m_press_x, m_press_y, m_buttons.read()});
            m_due.push_back(PointerSample{m_press_x, m_press_y, held});
        }
        if (!m_buttons.pressed_since_read()) m_press_x = m_x, m_press_y = m_y;
        m_buttons.press(bit);
    }
    void release(std::uint16_t bit) { m_buttons.release(bit); }
    // A script's button word, as it is.
    void set_buttons(std::uint16_t buttons) {
        m_buttons.set(buttons);
        m_due.clear();
    }
    void forget_presses() {
        m_buttons.forget_presses();
        m_due.clear();
    }
    void post_key(const Key& key) { m_keys.push(key); }
    void post_drop(std::string path, bool local = true) { m_drops.push(Drop{std::move(path), local}); }
    // A line the host has for the prompt box ("first\nsecond" for two), shown when a pass takes it.
    void post_notice(std::string line) { m_notices.push(std::move(line)); }
    void set_clock(int seconds_since_midnight) { m_clock = seconds_since_midnight; }
    void watch(InputObserver* observer) {
        m_observer = observer;
        m_clock_told = -1;
    }

    // What a host looks at.
    int pointer_x() const { return m_x; }
    int pointer_y() const { return m_y; }
    const ButtonLatch& buttons() const { return m_buttons; }
    bool key_waiting() const { return !m_keys.empty(); }
    bool drop_waiting() const { return !m_drops.empty(); }
    // The pointer is not where the program last read it, or a click waits for its passes.
    bool pointer_unread() const { return !m_due.empty() || m_x != m_read_x || m_y != m_read_y; }

    // Read by the program.
    PointerSample read_pointer() {
        PointerSample sample;
        if (!m_due.empty()) {
            sample = m_due.front();
            m_due.pop_front();
        } else {
            const bool pressed = m_buttons.pressed_since_read();
            sample = {pressed ? m_press_x : m_x, pressed ? m_press_y : m_y, m_buttons.read()};
        }
        m_read_x = sample.screen_x, m_read_y = sample.screen_y;
        if (m_observer) m_observer->pointer_read(sample);
        return sample;
    }
    std::optional<Key> take_key(bool waited) {
        // A pass looks for a key once the clicks still due have had their passes, so a key
        // typed after quick clicks does not overtake them.
        if (!waited && !m_due.empty()) return std::nullopt;
        std::optional<Key> key = m_keys.pop();
        if (key && m_observer) m_observer->key_taken(*key, waited);
        return key;
    }
    std::optional<Drop> take_drop() {
        std::optional<Drop> drop = m_drops.pop();
        if (drop && m_observer) m_observer->drop_taken(*drop);
        return drop;
    }
    std::optional<std::string> take_notice() {
        std::optional<std::string> line = m_notices.pop();
        if (line && m_observer) m_observer->notice_taken(*line);
        return line;
    }
    // The observer hears of a read only when the clock reads otherwise than at the last it
    // heard of: once a second, not once a pass.
    int clock() {
        if (m_observer && m_clock != m_clock_told) m_observer->clock_read(m_clock_told = m_clock);
        return m_clock;
    }

    // Another input's pointer, buttons, keys, drops and notices, as when the person takes over
    // from a played script.
    void take_over(Input& other) {
        m_x = other.m_x, m_y = other.m_y;
        m_buttons = other.m_buttons;
        m_press_x = other.m_press_x, m_press_y = other.m_press_y;
        m_due = std::exchange(other.m_due, {});
        m_keys = std::exchange(other.m_keys, {});
        m_drops = std::exchange(other.m_drops, {});
        m_notices = std::exchange(other.m_notices, {});
    }

  private:
    static constexpr std::size_t max_due_clicks = 16;
    int m_x = 0;
    int m_y = 0;
    int m_press_x = 0; // where the first press since the last read was made
    int m_press_y = 0;
    std::deque<PointerSample> m_due; // whole clicks made before the latch's was read
    int m_read_x = -1; // where the last read saw the pointer; nowhere before the first
    int m_read_y = -1;
    ButtonLatch m_buttons;
    ArrivalQueue<Key> m_keys;
    ArrivalQueue<Drop> m_drops;
    ArrivalQueue<std::string> m_notices;
    int m_clock = 0;
    InputObserver* m_observer = nullptr;
    int m_clock_told = -1; // the clock as the observer last heard it read
};

} // namespace ravelpix
