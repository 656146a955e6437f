#pragma once

#include "core/json/json_text.h"

#include <QVariant>
#include <QVariantMap>

class QJSValue;

namespace zorvane::json {

// Values crossing between the app's JSON and QML. Whole numbers stay whole
// (below 2^53); a JavaScript object keeps its own member order.
Json fromVariant(const QVariant &value);
Json fromJsValue(const QJSValue &value);
// A JSON object as QML reads it; an empty map for anything else.
QVariantMap toVariantMap(const Json &object);

} // namespace zorvane::json
