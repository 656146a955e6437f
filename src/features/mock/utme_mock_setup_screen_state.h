#pragma once

#include "mock_setup_state.h"

#include <QCoroTask>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace zorvane {

// The UTME mock: English compulsory and first, exactly four subjects.
class UTMEMockSetupScreenState : public MockSetupState
{
    Q_OBJECT
    QML_ELEMENT

public:
    static constexpr int kMaxSubjects = 4;

    explicit UTMEMockSetupScreenState(QObject *parent = nullptr);

    // Sorted by character codes; "English" first when the list lacks it exactly.
    static QStringList prepareSubjects(QStringList fetched);

    Q_INVOKABLE void load();
    QCoro::Task<void> fetchSubjects();
    Q_INVOKABLE void tapChip(const QString &subject) override;

protected:
    QString planExamBody() const override { return QStringLiteral("UTME"); }
    bool enoughSubjects() const override { return m_selected.size() == kMaxSubjects; }
    void addCardValues(const QString &subject, QVariantMap &card) const override;
};

} // namespace zorvane
