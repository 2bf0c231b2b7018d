/*
 * Moves the calibration equipment record between memory and the per-user settings, and supplies
 * the texts and the entry rule that go with it. One load and save pair carries the technician, the
 * four equipment descriptions and the shunt factor, the other carries two meter addresses and the
 * shunt factor. Both use the same section and the same shunt factor key, so the factor saved last
 * by either is the one both load. Each save hands its entries to the store in a single call and
 * shows a message when that fails.
 */
#include "CalEquipment.h"
#include <core/SourceState.h>
#include <platform/Dialogs.h>
#include <platform/Paths.h>
#include <platform/SettingsStore.h>

namespace cal {

namespace {
QString sec() { return QString::fromLatin1(kEquipmentSection); }
QString get(const QString& key, const QString& def) { return settingsStore().get(paths::appName(), sec(), key, def); }
// Numbered keys are the word and the slot with nothing between: k("Make", 2) gives "Make2".
QString k(const char* word, int n) { return QString::fromLatin1(word) + QString::number(n); }
void saveFailed(const QString& error)
{
    dialogs().message(QStringLiteral("E1048\r\nThe settings could not be written.\r\n") + error, gAppTitle,
                      MsgIcon::Critical);
}
}  // namespace

EntryRule ShuntFactorRule()
{
    // Seven decimals in the mask let the smallest accepted value, 0.0000001, show without being
    // rounded to 0.
    return EntryRule{QStringLiteral("0.#######"),
                     EntryRange{0.0000001, 1000000, QStringLiteral("0.0000001"), QStringLiteral("1000000")},
                     QStringLiteral("Shunt R"), QStringLiteral("Enter the shunt resistance in ohms.")};
}

QString EquipmentSlotHeading(int slot)
{
    static const char* const h[] = {"DMM1:", "DMM2:", "Current Shunt:", "Resistive Load:"};
    return slot >= 0 && slot < 4 ? QString::fromLatin1(h[slot]) : QString();
}

// s must be 0 to 3, as it indexes arrays of four; unlike the heading, no other slot is answered
// with an empty text.
QString EquipmentLine(const CalEquipmentRec& r, int s)
{
    return "Make = " + r.Make[s] + ", Model = " + r.Model[s] + ", Serial no. = " + r.Serial[s]
           + ", Cal Due Date = " + r.CalDate[s];
}

void LoadCalEquipmentList(CalEquipmentRec& r)
{
    r.CalTechnician = get(QStringLiteral("Cal Technician"), QString());
    for (int n = 0; n < 4; ++n) {
        r.Make[n] = get(k("Make", n), QString());
        r.Model[n] = get(k("Model", n), QString());
        r.Serial[n] = get(k("Serial", n), QString());
        r.CalDate[n] = get(k("Cal Date", n), QString());
    }
    // The default differs from the "1.000000" of the other load, so with no stored factor the two
    // records start with different resistances.
    r.ShuntFactor = get(QStringLiteral("Shunt Factor"), QString::fromLatin1(kDataWindowShuntDefault));
}

bool SaveCalEquipmentList(const CalEquipmentRec& r)
{
    QList<SettingsEntry> e;
    e.append({sec(), QStringLiteral("Cal Technician"), r.CalTechnician});
    for (int n = 0; n < 4; ++n) {
        e.append({sec(), k("Make", n), r.Make[n]});
        e.append({sec(), k("Model", n), r.Model[n]});
        e.append({sec(), k("Serial", n), r.Serial[n]});
        e.append({sec(), k("Cal Date", n), r.CalDate[n]});
    }
    e.append({sec(), QStringLiteral("Shunt Factor"), r.ShuntFactor});
    QString error;
    if (settingsStore().saveAll(paths::appName(), e, &error))
        return true;
    saveFailed(error);
    return false;
}

void LoadCalEquipment(CalEquipmentRec& r)
{
    // Slots 0 and 1 alone have stored addresses. Each is judged separately, so a refused Address0
    // does not keep Address1 from loading.
    for (int n = 0; n < 2; ++n) {
        const QString text = get(k("Address", n), n == 0 ? QStringLiteral("4") : QStringLiteral("5"));
        // Through the address boxes' rule: a stored address the box would
        // refuse at every use (no whole number, beyond 0 to 30) is a failure
        // of the load, and the field keeps what it held.
        const auto taken = TakeStoredAddress(text);
        if (const auto* e = std::get_if<AcceptedEntry>(&taken))
            r.Address[n] = int(e->value);
        else
            dialogs().message("E1047\r\nThe stored DMM address " + std::get<QString>(taken), gAppTitle,
                              MsgIcon::Critical);
    }
    r.ShuntFactor = get(QStringLiteral("Shunt Factor"), QString::fromLatin1(kMeasWindowShuntDefault));
}

bool SaveCalEquipment(const CalEquipmentRec& r)
{
    QString error;
    if (settingsStore().saveAll(paths::appName(),
                                {{sec(), QStringLiteral("Shunt Factor"), r.ShuntFactor},
                                 {sec(), QStringLiteral("Address0"), QString::number(r.Address[0])},
                                 {sec(), QStringLiteral("Address1"), QString::number(r.Address[1])}},
                                &error))
        return true;
    saveFailed(error);
    return false;
}

}  // namespace cal
