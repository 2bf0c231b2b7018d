#include "Profile.h"

namespace tables {

QString TestTableProfile::groupCode(int index) const
{
    return index >= 0 && index < groups.size() ? groups[index].code : QString();
}

QString TestTableProfile::groupName(int index) const
{
    return index >= 0 && index < groups.size() ? groups[index].reportName : QString();
}

int TestTableProfile::frequencyIndex(const QString& text) const
{
    for (int i = 0; i < frequencies.size(); ++i) {
        if (frequencies[i].text == text)
            return i;
    }
    return -1;
}

QString TestTableProfile::frequencyText(int index) const
{
    return index >= 0 && index < frequencies.size() ? frequencies[index].text : QString();
}

}  // namespace tables
