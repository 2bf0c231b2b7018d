#pragma once
#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>

// The coded values that several windows share. Each enumerator carries the
// code that stands for it where the program meets the outside: the per-user
// settings, setup files, the source's replies, and the order of a window's
// option buttons. toStored and fromStored convert between the two, and only
// there; everywhere else the program works with the names.

// The link to the source (the settings' Interface/Bus).
enum class LinkKind : int {
    None = 0,   // no link: the simulated source
    Rs232 = 1,
    Gpib = 2,
    Lan = 3,
};

// The source's output ("source:mode").
enum class OutputMode : int {
    Ac = 0,
    Dc = 1,
    AcDc = 2,
};

// The voltage range of the output mode in force.
enum class VoltRange : int {
    Low = 0,
    High = 1,
    Range2 = 2,  // a third range, on sources that have one
};

// How many phases are programmed ("syst:conf:nout").
enum class PhaseMode : int {
    Single = 0,
    Three = 1,  // all phases of a three-phase (or both of a split-phase) source
};

// Automatic level control ("volt:alc").
enum class AlcMode : int {
    Off = 0,
    On = 1,        // "on": the ALC trips the output
    Regulate = 2,  // "reg": the ALC regulates the output voltage
};

// Current-limit protection ("curr:prot:stat"), the "CC" and "CV" buttons.
enum class ProtectionMode : int {
    ConstantCurrent = 0,  // "CC": the current is held at its limit (protection off)
    Trip = 1,             // "CV": the output opens at the current limit (protection on)
};

// The output relay ("outp").
enum class RelayState : int {
    Open = 0,
    Closed = 1,
};

// Where the output voltage is sensed ("volt:sens").
enum class SenseMode : int {
    Internal = 0,
    External = 1,
};

// Coupling of the voltage sense ("sens:coup").
enum class SenseCoupling : int {
    Ac = 0,
    Dc = 1,
};

// The remote-inhibit input ("outp:ri:mode").
enum class RemoteInhibit : int {
    Live = 0,
    Latching = 1,
    Off = 2,
};

// The VIVU impedance network of the main window (recorded, not sent).
enum class VivuMode : int {
    Bypass = 0,   // network bypassed
    Flicker = 1,  // network engaged
};

// The function of the external trigger output ("outp:ttlt:mode").
enum class TrigOutMode : int {
    Trigger = 0,
    FunctionStrobe = 1,
};

// The frequency reference ("freq:mode"), as the configuration dialog lists it.
enum class SyncMode : int {
    Internal = 0,
    Line = 1,       // line or external sync
    Auxiliary = 2,
};

// What the harmonic distortion is referred to ("meas:thd:mode").
enum class ThdMode : int {
    RmsQuare = 0,
    Fundamental = 1,
};

// The power-on clock mode ("pons:cloc").
enum class ClockMode : int {
    Standalone = 0,
    Master = 1,
    Auxiliary = 2,
};

// The states of the LAN socket (the codes of the socket control it stands for).
enum class LanState : int {
    Closed = 0,
    Open = 1,
    Listening = 2,
    ConnectionPending = 3,
    ResolvingHost = 4,
    HostResolved = 5,
    Connecting = 6,
    Connected = 7,
    Closing = 8,
    Error = 9,
};

// Where the test windows put their reports.
enum class ReportFormat : int {
    Printer = 0,
    TextFile = 1,
    WordProcessor = 2,
};

// How a word-processor report gets its file name.
enum class ReportNaming : int {
    Ask = 0,        // the operator is asked
    Automatic = 1,  // the program assigns a sequence number
};

// How a data log opens its file.
enum class LogFileMode : int {
    Overwrite = 0,  // created or emptied, with a creation line and a header
    Append = 1,
};

// The time stamp of a data-log line.
enum class LogStamp : int {
    DayCount = 0,  // a "Time_serial" column
    DateTime = 1,  // "Date" and "Time" columns
};

// The installed options, by their field in the source's "*opt?" reply.
enum class Option : int {
    Language = 0,
    PhaseMode = 1,
    Advanced = 2,  // waveform catalog, clipped sine, harmonic analysis
    Do160 = 3,
    Mil704 = 4,
    Iec411 = 5,
    WattHour = 6,
    ClockMaster = 7,
    ClockAux = 8,
    Mil704F = 9,
    Abd = 10,
    QP = 11,
    QL = 12,
    B787 = 13,
    Amd24 = 14,
    A350 = 15,
    Lan = 16,
    QT = 17,
};

// The model index of a unit of the sibling series (the others are 0..12).
constexpr int SiblingSeriesModel = 100;

// ---- conversion to and from the codes ----

// Every enumerator of a coded type, in the order of their codes: allValues<E>().
constexpr auto allValuesOf(LinkKind) { return std::array{LinkKind::None, LinkKind::Rs232, LinkKind::Gpib, LinkKind::Lan}; }
constexpr auto allValuesOf(OutputMode) { return std::array{OutputMode::Ac, OutputMode::Dc, OutputMode::AcDc}; }
// The stored forms (setup files, the range buttons) know the low and the
// high range only; the third range is a state of the source alone.
constexpr auto allValuesOf(VoltRange) { return std::array{VoltRange::Low, VoltRange::High}; }
constexpr auto allValuesOf(PhaseMode) { return std::array{PhaseMode::Single, PhaseMode::Three}; }
constexpr auto allValuesOf(AlcMode) { return std::array{AlcMode::Off, AlcMode::On, AlcMode::Regulate}; }
constexpr auto allValuesOf(ProtectionMode) { return std::array{ProtectionMode::ConstantCurrent, ProtectionMode::Trip}; }
constexpr auto allValuesOf(RelayState) { return std::array{RelayState::Open, RelayState::Closed}; }
constexpr auto allValuesOf(SenseMode) { return std::array{SenseMode::Internal, SenseMode::External}; }
constexpr auto allValuesOf(SenseCoupling) { return std::array{SenseCoupling::Ac, SenseCoupling::Dc}; }
constexpr auto allValuesOf(RemoteInhibit) { return std::array{RemoteInhibit::Live, RemoteInhibit::Latching, RemoteInhibit::Off}; }
constexpr auto allValuesOf(VivuMode) { return std::array{VivuMode::Bypass, VivuMode::Flicker}; }
constexpr auto allValuesOf(TrigOutMode) { return std::array{TrigOutMode::Trigger, TrigOutMode::FunctionStrobe}; }
constexpr auto allValuesOf(SyncMode) { return std::array{SyncMode::Internal, SyncMode::Line, SyncMode::Auxiliary}; }
constexpr auto allValuesOf(ThdMode) { return std::array{ThdMode::RmsQuare, ThdMode::Fundamental}; }
constexpr auto allValuesOf(ClockMode) { return std::array{ClockMode::Standalone, ClockMode::Master, ClockMode::Auxiliary}; }
constexpr auto allValuesOf(LanState)
{
    return std::array{LanState::Closed,     LanState::Open,      LanState::Listening, LanState::ConnectionPending,
                      LanState::ResolvingHost, LanState::HostResolved, LanState::Connecting, LanState::Connected,
                      LanState::Closing,    LanState::Error};
}
constexpr auto allValuesOf(ReportFormat) { return std::array{ReportFormat::Printer, ReportFormat::TextFile, ReportFormat::WordProcessor}; }
constexpr auto allValuesOf(ReportNaming) { return std::array{ReportNaming::Ask, ReportNaming::Automatic}; }
constexpr auto allValuesOf(LogFileMode) { return std::array{LogFileMode::Overwrite, LogFileMode::Append}; }
constexpr auto allValuesOf(LogStamp) { return std::array{LogStamp::DayCount, LogStamp::DateTime}; }
constexpr auto allValuesOf(Option)
{
    return std::array{Option::Language, Option::PhaseMode, Option::Advanced, Option::Do160, Option::Mil704,
                      Option::Iec411,   Option::WattHour,  Option::ClockMaster, Option::ClockAux, Option::Mil704F,
                      Option::Abd,      Option::QP,        Option::QL,          Option::B787,     Option::Amd24,
                      Option::A350,     Option::Lan,       Option::QT};
}

template <typename E>
constexpr auto allValues()
{
    return allValuesOf(E{});
}

// The code of a value.
template <typename E>
constexpr int toStored(E value)
{
    static_assert(std::is_enum_v<E>);
    return static_cast<int>(value);
}

// The value of a code; nullopt for a code no enumerator carries.
template <typename E>
constexpr std::optional<E> fromStored(int code)
{
    for (const E e : allValues<E>())
        if (static_cast<int>(e) == code)
            return e;
    return std::nullopt;
}

// True for an enumerator (false for a value forced into the type by a cast).
template <typename E>
constexpr bool isKnown(E value)
{
    return fromStored<E>(toStored(value)).has_value();
}

// A flag kept as a number: 0 is false, any other number true; true is
// written as 1.
constexpr bool FlagFromStored(int code) { return code != 0; }
constexpr int FlagToStored(bool on) { return on ? 1 : 0; }

// ---- the installed options ----

constexpr int OptionCount = 21;  // fields of "*opt?" that are kept (some have no name yet)

// One flag per field of the option reply.
class OptionSet {
public:
    bool operator[](Option o) const { return m_on[size_t(toStored(o))]; }
    bool& operator[](Option o) { return m_on[size_t(toStored(o))]; }
    // By field of the reply, 0..OptionCount-1, named or not.
    bool field(int k) const { return m_on.at(size_t(k)); }
    bool& field(int k) { return m_on.at(size_t(k)); }
    void fill(bool on) { m_on.fill(on); }
    friend bool operator==(const OptionSet&, const OptionSet&) = default;

private:
    std::array<bool, OptionCount> m_on{};
};
