#pragma once
#include <QString>
#include <stdexcept>

// A failure of a link or a file operation with its error number and
// description; trapped where the procedure that calls it says so.
struct RuntimeError : std::runtime_error {
    RuntimeError(int n, const QString& d)
        : std::runtime_error(d.toStdString()), number(n), description(d) {}
    int number;
    QString description;
};

// Error numbers the program raises or recognises.
namespace rterr {
constexpr int DeviceUnavailable = 68;
constexpr int PortOpenFailed = 8002;
constexpr int LanTimeout = 999;
constexpr int DllLoad = 48;
constexpr int Overflow = 6;
constexpr int SubscriptOutOfRange = 9;
constexpr int TypeMismatch = 13;
}
