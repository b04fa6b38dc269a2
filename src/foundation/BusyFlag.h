#pragma once

#include <functional>
#include <optional>

// A "running" flag that a view binds to: `isLoading` of LoginData, `_isSyncing` of a page and the
// like. A flow claims the flag before its first step; the claim refuses a second start while the
// flag is set, and clears the flag when the claim goes away, which is on every exit of the flow, a
// thrown error included. In between, the flow may lower and raise the flag itself (the sign-in
// lowers it while a dialog waits for the user); a claim that has been overtaken by a newer one no
// longer clears the flag.
class BusyFlag {
public:
    class Claim {
    public:
        Claim(Claim &&other) noexcept : m_flag(other.m_flag), m_serial(other.m_serial) { other.m_flag = nullptr; }
        Claim &operator=(Claim &&) = delete;
        Claim(const Claim &) = delete;
        ~Claim() {
            if (m_flag && m_flag->m_serial == m_serial) m_flag->set(false);
        }

    private:
        friend class BusyFlag;
        Claim(BusyFlag *flag, unsigned serial) : m_flag(flag), m_serial(serial) {}
        BusyFlag *m_flag;
        unsigned m_serial;
    };

    // changed: called after every change of the value (a holder emits its changed signal there).
    explicit BusyFlag(std::function<void()> changed = {}) : m_changed(std::move(changed)) {}
    BusyFlag(const BusyFlag &) = delete;
    BusyFlag &operator=(const BusyFlag &) = delete;

    bool isSet() const { return m_set; }
    explicit operator bool() const { return m_set; }

    // Sets the flag, or nothing when it is already set (a second start is refused).
    [[nodiscard]] std::optional<Claim> claim() {
        if (m_set) return std::nullopt;
        set(true);
        return Claim(this, ++m_serial);
    }

    // Lowers or raises the flag inside a claimed flow; notifies when the value changes.
    void set(bool on) {
        if (m_set == on) return;
        m_set = on;
        if (m_changed) m_changed();
    }

private:
    std::function<void()> m_changed;
    bool m_set = false;
    unsigned m_serial = 0;
};
