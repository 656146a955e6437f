#pragma once

#include "marker.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorvane {

using json = nlohmann::ordered_json;

// Every content image is published under this address. The host is under the
// reserved .test domain, so it can never be reached; the image proxy maps these
// addresses to files and nothing else.
inline constexpr const char *kImageBase = "https://content.zorvane.test/images/";

// A mistake in a content file: which file, which field, what is wrong.
class ContentError : public std::runtime_error {
public:
    ContentError(std::string file, std::string field, const std::string &problem);
    const std::string &file() const { return file_; }
    const std::string &field() const { return field_; }

private:
    std::string file_;
    std::string field_;
};

struct Question {
    int number = 0;
    std::string answer;       // empty for theory questions
    std::string topic;        // first of "topics", else "topic"
    std::string explanation;  // TeX allowed
};

struct Paper {
    int id = 0;
    std::string examBody;
    std::string subject;
    std::string paperType;  // "Objective", "Theory", ...
    int year = 0;
    bool isTheory = false;
    std::string file;  // relative to the content directory, for messages

    json document;      // served by /api/paper/{id}: as authored, explanations removed
    json row;           // served in paper lists: paper fields only
    json assets;        // array of asset records
    json modelAnswers;  // array of model answer entries, as served (without their marking schemes)
    std::map<std::string, MarkingScheme> markingSchemes;  // theory answer key -> its scheme
    std::vector<Question> questions;
    std::vector<std::string> theoryKeys;

    const Question *question(int number) const;
};

struct Content {
    std::vector<Paper> papers;  // sorted by id
    json patterns;              // object, served as authored
    json tracks;                // object: topic -> {summary, resources}
    std::map<std::string, std::filesystem::path> images;  // published URL -> file
    std::string termsPage;
    std::string privacyPage;

    const Paper *paper(int id) const;
    // Subjects of an exam body, sorted, without duplicates.
    std::vector<std::string> subjects(const std::string &examBody) const;
    std::vector<const Paper *> papersOf(const std::string &subject, const std::string &examBody) const;
    // Learning track of a topic (case and surrounding space ignored), or null.
    const json *track(const std::string &topic) const;
};

// Exam bodies arrive in the case the app holds them ("POST_UTME_Lagoon_Tech" from
// one screen, "POST_UTME_LAGOON_TECH" from another); they compare as one.
std::string foldKey(const std::string &text);
bool examBodyMatches(const std::string &paperBody, const std::string &asked);

// Loads and checks a content directory. Throws ContentError naming the file and
// field of the first mistake found.
Content loadContent(const std::filesystem::path &dir);

}  // namespace zorvane
