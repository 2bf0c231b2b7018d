/*
 * Turns right-button press, move and release into runs of waveform points, sharing a stroke flag
 * and an anchor. Moving leaves the anchor in place, so each movement redraws from the same start.
 */
#include "Freehand.h"
#include <platform/NumberText.h>
#include <cmath>

bool FreehandStroke::isValid(double x, double y) const
{
    return x >= 0 && numtext::roundHalfEven(x) < m_last && double(std::llabs(numtext::roundHalfEven(y))) < double(m_peak);
}

void FreehandStroke::press(int button, double x, double y)
{
    if (button != RightButton || m_drawing)
        return;
    m_drawing = true;
    if (isValid(x, y)) {
        m_anchorIndex = int(numtext::roundHalfEven(x));
        m_anchorVolts = y;
    }
}

QList<FreehandStroke::Point> FreehandStroke::move(double x, double y)
{
    QList<Point> out;
    if (!m_drawing || !isValid(x, y))
        return out;
    const int k = int(numtext::roundHalfEven(x));
    const int a = m_anchorIndex;
    const double u = m_anchorVolts;
    // The + 1 avoids dividing by zero at k = a. Anchor 10 at 0 V, pointer 13 at 8 V: 0, 2, 4, 6.
    if (k >= a) {
        for (int j = a; j <= k; ++j)
            out.append({j, u + (y - u) * (j - a) / (k - a + 1)});
    } else {
        for (int j = a; j >= k; --j)
            out.append({j, u + (y - u) * (j - a) / (k - a)});
    }
    return out;
}

bool FreehandStroke::release()
{
    if (!m_drawing)
        return false;
    m_drawing = false;
    return true;
}
