#pragma once
#include <platform/Dialogs.h>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

// Qt's own message boxes, as the operator gets them: each box is modal and
// takes the focus from the box the operator typed in. Every box is recorded
// and closed as soon as it is up. Puts the previous dialog service back when
// it goes.
class RealMessageBoxes {
public:
    explicit RealMessageBoxes(DialogService* previous) : m_previous(previous)
    {
        setDialogs(nullptr);
        m_closer.setInterval(10);
        QObject::connect(&m_closer, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->accept();
            }
        });
        m_closer.start();
    }
    ~RealMessageBoxes() { setDialogs(m_previous); }
    RealMessageBoxes(const RealMessageBoxes&) = delete;
    RealMessageBoxes& operator=(const RealMessageBoxes&) = delete;

    QStringList texts;

private:
    DialogService* m_previous;
    QTimer m_closer;
};
