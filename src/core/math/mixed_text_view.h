#pragma once

#include "typesetter.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace zorvane::math {

// A paragraph that mixes words and typeset formulas: words wrap like text,
// inline formulas sit on the baseline (their depth below it), and display
// formulas take a line of their own. A formula the typesetter rejects shows
// its source in red instead.
class MixedTextView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY styleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily WRITE setFontFamily NOTIFY styleChanged)
    Q_PROPERTY(int fontWeight READ fontWeight WRITE setFontWeight NOTIFY styleChanged)
    // Explanations: \[..\] and $$..$$ are display formulas as well.
    Q_PROPERTY(bool documentMode READ documentMode WRITE setDocumentMode NOTIFY textChanged)
    Q_PROPERTY(int formulaCount READ formulaCount NOTIFY layoutChanged)
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY layoutChanged)
    Q_PROPERTY(int errorCount READ errorCount NOTIFY layoutChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY layoutChanged)

public:
    explicit MixedTextView(QQuickItem *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    int pixelSize() const { return m_pixelSize; }
    void setPixelSize(int px);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    QString fontFamily() const { return m_family; }
    void setFontFamily(const QString &f);
    int fontWeight() const { return m_weight; }
    void setFontWeight(int w);
    bool documentMode() const { return m_documentMode; }
    void setDocumentMode(bool on);

    int formulaCount() const;
    int pendingCount() const;
    int errorCount() const;
    int lineCount() const { return m_lineCount; }

    void paint(QPainter *painter) override;

    static constexpr quint32 kErrorColor = 0xFFFF5252;

signals:
    void textChanged();
    void styleChanged();
    void layoutChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    struct Run
    {
        enum Kind { Word, Space, Break, Formula };
        Kind kind = Word;
        QString text;       // word, or the formula's stripped source
        QString source;     // the typesetter's input
        bool display = false;
        QString key;
        std::optional<TypesetResult> result;
    };
    struct Placed
    {
        int run = -1;
        QRectF box;      // formulas: the image box; words: x and baseline in box.topLeft/height unused
        qreal baseline = 0;
        bool asError = false;
    };

    void rebuild();
    void requestMissing();
    void relayout();
    void onReady(const QString &key);
    QFont textFont() const;
    QFont errorFont() const;

    QString m_text;
    int m_pixelSize = 16;
    QColor m_color = QColor(0xFF2D3142u);
    QString m_family = QStringLiteral("Inter");
    int m_weight = 400;
    bool m_documentMode = false;
    std::vector<Run> m_runs;
    std::vector<Placed> m_placed;
    QHash<QString, QImage> m_images; // key + colour + size -> drawn formula
    int m_lineCount = 0;
};

} // namespace zorvane::math
