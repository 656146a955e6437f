/*
 * Turns QML and JavaScript values into the app's Json, and a Json object back into a QVariantMap.
 * The two readers call each other: a QVariant holding a QJSValue goes to fromJsValue, and a
 * QJSValue wrapping a variant or QObject goes to fromVariant, while containers recurse member by
 * member. Both send floating-point numbers through numberJson, so a whole number comes out alike
 * by either route.
 */
#include "json_variant.h"

#include <QJSValue>
#include <QJSValueIterator>
#include <QJsonDocument>
#include <cmath>

namespace zorvane::json {

namespace {

// Stores 45.0 as the integer 45, while 2.5 and anything of size 9.0e15 or more stays a double. The
// isfinite test guards the cast, which is undefined for NaN and infinity.
Json numberJson(double d)
{
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        return Json(static_cast<std::int64_t>(d));
    return Json(d);
}

} // namespace

Json fromJsValue(const QJSValue &v)
{
    if (v.isUndefined() || v.isNull())
        return nullptr;
    if (v.isBool())
        return v.toBool();
    if (v.isNumber())
        return numberJson(v.toNumber());
    if (v.isString())
        return v.toString().toStdString();
    // Has to precede the isObject test: a JavaScript array is an object too.
    if (v.isArray()) {
        Json out = Json::array();
        const int n = v.property(QStringLiteral("length")).toInt();
        for (int i = 0; i < n; ++i)
            out.push_back(fromJsValue(v.property(quint32(i))));
        return out;
    }
    if (v.isVariant() || v.isQObject())
        return fromVariant(v.toVariant());
    if (v.isObject()) {
        // Keeps the object's own member order.
        Json out = Json::object();
        QJSValueIterator it(v);
        while (it.hasNext()) {
            it.next();
            out[it.name().toStdString()] = fromJsValue(it.value());
        }
        return out;
    }
    return nullptr;
}

Json fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return nullptr;
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return fromJsValue(value.value<QJSValue>());
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return numberJson(value.toDouble());
    case QMetaType::QString: {
        return value.toString().toStdString();
    }
    // QVariantMap sorts by key, so members arrive here in key order, not in the order they were
    // written.
    case QMetaType::QVariantMap: {
        Json out = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out[it.key().toStdString()] = fromVariant(it.value());
        return out;
    }
    case QMetaType::QVariantHash: {
        Json out = Json::object();
        const QVariantHash map = value.toHash();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            out[it.key().toStdString()] = fromVariant(it.value());
        return out;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json out = Json::array();
        for (const QVariant &v : value.toList())
            out.push_back(fromVariant(v));
        return out;
    }
    default:
        break;
    }
    // Catches other list-like types. A byte array is kept out and falls through to the text form.
    if (value.canConvert<QVariantList>() && value.metaType().id() != QMetaType::QByteArray) {
        Json out = Json::array();
        for (const QVariant &v : value.value<QVariantList>())
            out.push_back(fromVariant(v));
        return out;
    }
    return value.toString().toStdString();
}

QVariantMap toVariantMap(const Json &object)
{
    // The round trip through JSON text leaves an empty map for a list or scalar, and the result
    // iterates in key order.
    return QJsonDocument::fromJson(QByteArray::fromStdString(object.dump())).toVariant().toMap();
}

} // namespace zorvane::json
