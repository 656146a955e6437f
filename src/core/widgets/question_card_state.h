#pragma once

#include "core/json/json_text.h"
#include "core/json/ordered_map.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <string>
#include <vector>

namespace zorvane {

// Option key -> option text, in the order the record gave them.
using OptionMap = OrderedMap<std::string, std::string>;

// Everything the question card shows, worked out from one question record and
// the asset records of its paper. The QML card only lays these values out.
class QuestionCardState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // A question record: a JavaScript object, a QVariantMap or JSON text.
    Q_PROPERTY(QVariant question READ question WRITE setQuestion NOTIFY questionChanged)
    Q_PROPERTY(qint64 paperId READ paperId WRITE setPaperId NOTIFY paperIdChanged)
    // The paper's asset records when the caller already holds them (a list);
    // unset (undefined), they come from the asset source for paperId.
    Q_PROPERTY(QVariant assets READ assets WRITE setAssets NOTIFY assetsChanged)
    Q_PROPERTY(int refreshCount READ refreshCount NOTIFY refreshCountChanged)
    // "card_<number>_<refreshCount>": a new identity means a freshly built
    // panel, whose image tiles fetch their images again.
    Q_PROPERTY(QString identity READ identity NOTIFY identityChanged)
    Q_PROPERTY(QString numberText READ numberText NOTIFY contentChanged)
    Q_PROPERTY(QStringList questionImages READ questionImages NOTIFY contentChanged)
    Q_PROPERTY(QString passage READ passage NOTIFY contentChanged)
    Q_PROPERTY(QString questionText READ questionText NOTIFY contentChanged)
    // One map per row: key, text, images (image addresses).
    Q_PROPERTY(QVariantList options READ options NOTIFY contentChanged)

public:
    // Where a paper's asset records come from: a JSON list for the paper id.
    // The default source has no assets for any paper; the paper asset store
    // plugs its getAssets in here. Call assetsUpdated(paperId) when a paper's
    // assets change so that cards showing it pick them up.
    using AssetSource = std::function<Json(qint64 paperId)>;
    static void setAssetSource(AssetSource source);
    static Json paperAssets(qint64 paperId);
    static void assetsUpdated(qint64 paperId);

    explicit QuestionCardState(QObject *parent = nullptr);
    ~QuestionCardState() override;

    QVariant question() const { return m_questionVariant; }
    void setQuestion(const QVariant &question);
    void setQuestionJson(const Json &question);
    const Json &questionJson() const { return m_question; }
    qint64 paperId() const { return m_paperId; }
    void setPaperId(qint64 id);
    QVariant assets() const { return m_assetsVariant; }
    void setAssets(const QVariant &assets);

    int refreshCount() const { return m_refreshCount; }
    QString identity() const;
    QString numberText() const { return m_numberText; }
    QStringList questionImages() const { return m_questionImages; }
    QString passage() const { return m_passage; }
    QString questionText() const { return m_questionText; }
    QVariantList options() const { return m_options; }
    QStringList optionKeys() const;

    // Built from QML, the card's values are worked out once all are set.
    void classBegin() override { m_building = true; }
    void componentComplete() override
    {
        m_building = false;
        rebuild();
    }

    // "Reload": a new identity, and the notice for half a second.
    Q_INVOKABLE void reload();
    // "Report error": hands the community group link to the desktop. A failure
    // is written to stderr only.
    Q_INVOKABLE bool reportError(const QString &communityUrl);

    // The card's rules, usable without a card.
    // The number the question's images are filed under; none when unreadable.
    static std::optional<qint64> questionNumber(const Json &question);
    static std::vector<Json> assetsForQuestion(const Json &question, const Json &paperAssets);
    static OptionMap normalizeOptions(const Json &options);
    static QStringList optionKeysToRender(const OptionMap &options, const std::vector<Json> &questionAssets);
    static QString optionText(const OptionMap &options, const QString &key);
    static QStringList questionImageAddresses(const std::vector<Json> &questionAssets);
    static QStringList optionImageAddresses(const std::vector<Json> &questionAssets, const QString &key);
    // origin + "/image-proxy?url=" + the trimmed "asset_url" as a URI component.
    static QString imageAddress(const Json &asset);
    static QString encodeUriComponent(const QString &text);

    // A QML value as JSON. JavaScript has one number type, so whole numbers
    // become JSON integers ("number": 5 stays 5, never 5.0).


signals:
    void questionChanged();
    void paperIdChanged();
    void assetsChanged();
    void refreshCountChanged();
    void identityChanged();
    void contentChanged();

private:
    void rebuild();
    void setRefreshCount(int count);

    QVariant m_questionVariant;
    QVariant m_assetsVariant;
    Json m_question = Json::object();
    std::optional<Json> m_assets;
    qint64 m_paperId = 0;
    int m_refreshCount = 0;
    bool m_building = false;
    QString m_numberText;
    QStringList m_questionImages;
    QString m_passage;
    QString m_questionText;
    QVariantList m_options;
};

} // namespace zorvane
