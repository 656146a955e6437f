#pragma once

#include "scripted_server.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Kept from moc, whose reading of the long literals below loses track of the
// namespace and then places the including test class inside it.
#ifndef Q_MOC_RUN
namespace zorvane::test {

// One way a broken or hostile service may answer.
struct HostileKind
{
    ScriptedServer::Reply reply;
    // Whether a readable, harmless answer may be shown rather than an error.
    bool mayShow = false;
    // What an error that passes the cause on says.
    QString says;
};

// Every kind the app must survive, by name: nesting past any parser's stack,
// a body far above the size caps, values of the wrong type or size, an HTML
// page, markup where names go, a body cut short, and one that trickles in
// slower than any deadline.
inline QList<QPair<QByteArray, HostileKind>> hostileKinds()
{
    auto reply = [](int status, QByteArray body, QByteArray type = "application/json") {
        ScriptedServer::Reply r;
        r.status = status;
        r.headers.append(qMakePair(QByteArray("Content-Type"), type));
        r.body = std::move(body);
        return r;
    };
    ScriptedServer::Reply trickle = reply(200, R"({"message":"slow","data":[]})");
    trickle.trickleMs = 400;
    ScriptedServer::Reply cut = reply(200, R"({"id":1,"name":"Ada","sections":[{"questions":[]}],"data":[]})");
    cut.truncated = true;
    return {
        {"deep nesting", {reply(200, QByteArray(400000, '[') + QByteArray(400000, ']')), false, "cannot read"}},
        {"64 MB body", {reply(200, "[\"" + QByteArray(64 * 1024 * 1024, 'x') + "\"]"), false, "too large"}},
        {"null", {reply(200, "null"), true}},
        {"wrong types", {reply(200, R"({"data":"many","subjects":7,"id":[1],"sections":"none","message":{}})"), true}},
        {"huge and non-finite numbers", {reply(200, R"({"id":1e999,"data":[{"percent":-1e400,"attempt_id":9223372036854775808}]})"), true}},
        {"html error page", {reply(502, "<html><body><h1>Bad Gateway</h1></body></html>", "text/html"), false}},
        {"markup in names", {reply(200, R"([{"id":1,"subject":"<img src=http://127.0.0.1:9/x.png>","year":"<font size=7>2020</font>","name":"<b>Ada</b>"}])"), true}},
        {"truncated body", {cut, false, "before the service's answer was complete"}},
        {"trickle", {trickle, false, "did not answer in time"}},
    };
}

} // namespace zorvane::test
#endif // Q_MOC_RUN
