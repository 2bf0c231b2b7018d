// The answer forms of the emulated source: a query's answer written field by
// field as a test asks, the way another source writes the same values.
#include "EmulatedSource.h"
#include <QMutexLocker>

void EmulatedSource::setKeywordForm(std::function<QString(const QString&)> form, const QStringList& queries)
{
    QList<int> rows;
    for (const QString& q : queries) {
        QString param;
        rows << queryRow(q, &param);
    }
    QMutexLocker lock(&m_mutex);
    m_keywordForm = std::move(form);
    m_keywordFormRows = rows;
}

void EmulatedSource::setAnswerForm(const QString& query, std::function<QString(const QString&)> form)
{
    QString param;
    const int row = queryRow(query, &param);
    if (row < 0)
        return;
    QMutexLocker lock(&m_mutex);
    m_answerForms.removeIf([&](const AnswerForm& f) { return f.row == row && f.param == param; });
    if (form)
        m_answerForms.append({row, param, std::move(form)});
}

QString EmulatedSource::answerInForm(int row, const QString& param, const QString& answer) const
{
    for (const AnswerForm& f : m_answerForms) {
        if (f.row != row || f.param != param)
            continue;
        QStringList fields = answer.split(QLatin1Char(','));
        for (QString& field : fields)
            field = f.form(field);
        return fields.join(QLatin1Char(','));
    }
    return answer;
}
