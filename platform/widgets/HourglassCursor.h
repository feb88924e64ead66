#pragma once
// The hourglass for the life of the object, restored on every path; nothing without a GUI application.

namespace pv {

class HourglassCursor {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;

private:
    bool m_set = false;
};

} // namespace pv
