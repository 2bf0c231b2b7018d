#pragma once
#include <QList>

// Drawing a waveform with the mouse: a stroke starts where the right button
// goes down (the anchor) and every movement draws a straight segment from
// the anchor to the pointer, overwriting the points between them.
//
// N(v) is v rounded to the nearest whole number, halves to even. A pointer
// position (x a fractional point index, y in volts) is valid when x >= 0,
// N(x) < lastIndex and |N(y)| < peakVolts. For a valid movement to k = N(x)
// from anchor a at u volts:
//   k >= a: V(j) = u + (y - u)(j - a)/(k - a + 1), j = a ... k
//   k <  a: V(j) = u + (y - u)(j - a)/(k - a),     j = a ... k (downwards)
// so a segment to the right ends one step short of the pointer's voltage
// and one to the left ends on it.
class FreehandStroke {
public:
    static constexpr int RightButton = 2;

    FreehandStroke(int lastIndex, float peakVolts) : m_last(lastIndex), m_peak(peakVolts) {}

    struct Point {
        int index;
        double volts;
        bool operator==(const Point&) const = default;
    };

    bool isValid(double x, double y) const;
    // Button down; starts a stroke for the right button. An invalid position
    // keeps the previous anchor.
    void press(int button, double x, double y);
    // The points a movement sets, in the order they are set; empty when no
    // stroke is in progress or the position is not valid.
    QList<Point> move(double x, double y);
    // Button up; true when it ended a stroke.
    bool release();

    bool drawing() const { return m_drawing; }
    int anchorIndex() const { return m_anchorIndex; }
    double anchorVolts() const { return m_anchorVolts; }

private:
    int m_last;
    float m_peak;
    bool m_drawing = false;
    int m_anchorIndex = 0;
    double m_anchorVolts = 0;
};
