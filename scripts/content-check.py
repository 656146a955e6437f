#!/usr/bin/env python3
"""Checks the demo catalogue in content/ against its learning tracks and reports what it holds.

Run from anywhere: python3 scripts/content-check.py [--content DIR] [--markdown]

For every question of every paper it takes the topic the service uses (the first of "topics",
else "topic", else "General") and reports:
  (a) topics that have no learning track in content/learning_tracks.json or content/learning_tracks/*.json,
  (b) topics defined in more than one track file (or twice in one file, up to case and surrounding spaces),
  (c) per exam body and subject: the papers (id, year, type) and their question counts,
  (d) per subject: the distinct topic count, over all papers and over UTME papers alone
      (a UTME subject should have at least 6 topics among its UTME papers),
  (e) universities of patterns.json with no papers, or with no paper for a subject their pattern names,
  (f) papers whose answer keys are lopsided: a letter keyed for more than 40 % of the paper's objective
      questions (in papers of at least 5 of them), or, in a paper of 20 or more objective questions,
      a letter the paper offers as an option that is never the key,
  (g) objective questions whose option letters do not run A, B, C ... without a gap, and UTME
      questions that do not offer exactly the four options A to D (the UTME format),
  (h) near-copies: pairs of objective questions in different papers that repeat one item with other
      numbers or names. Each question becomes a set of features: the word pairs of its text, with TeX
      command names kept as words, every number read as 0 and a capitalised word inside a sentence read
      as a name, plus the words of its options (numbers as written); a pair is reported when the Jaccard
      similarity of these sets (shared features over all features) reaches NEAR_COPY, or when a question
      reworded around the same content is caught by its parts: the option words overlap by NEAR_COPY_PART
      or more and so do the content words of the two texts (each text having at least NEAR_COPY_MIN_WORDS
      of them). Questions of one paper are not compared, so those that share one passage
      (shared_stimulus) are never repeats of each other,
  (i) parts of theory questions (number.label[.child], or the number alone) without a model answer carrying
      "marks" and a "marking_scheme" whose points' marks add up to them, each point with phrases to look for,
  (j) UTME objective papers whose time is off the UTME rate: the real sitting gives 180 questions two hours,
      so a paper of n questions gets round(2n/3) minutes (60 questions 40, 40 questions 27),
  (k) papers whose question records, read in order across their sections, are not numbered 1, 2, ... n
      (the order a student meets them; reorder such records, never renumber them),
  (l) per subject and overall, on items whose options are phrases (see PHRASE_MIN_WORDS), how often
      "choose the longest option" and "choose the shortest option" find the key, against chance,
  (m) how often the only option qualified by a hedge ("usually", "mainly", "in most cases") is the key;
      (l) and (m) fail when a strategy beats chance by far (see CUE_OVERALL_FLOOR and CUE_SUBJECT_FLOOR),
Topics are compared as the service compares them: case-insensitively, ignoring surrounding spaces.

It exits with status 1 when (a), (b), (f), (g), (h), (i), (j), (k), (l) or (m) finds anything, or when a file cannot be read as JSON;
(d) and (e) only warn. --markdown prints the catalogue summary as a Markdown table
(for server/README.md) instead of the plain report.
Standard library only; no network access.
"""
import argparse
import itertools
import json
import os
import re
import sys
from collections import defaultdict

MIN_UTME_TOPICS = 6
MAX_KEY_SHARE = 0.40           # no letter may be the key of more than this share of a paper's questions
MIN_QUESTIONS_FOR_SHARE = 5    # below this one key alone is already 25 % or more
MIN_QUESTIONS_FOR_UNUSED = 20  # from this size on every letter offered must be keyed at least once
UTME_LETTERS = ["A", "B", "C", "D"]
UTME_MINUTES_PER_QUESTION = 120 / 180
NEAR_COPY = 0.60               # Jaccard similarity from which two questions count as one item repeated
NEAR_COPY_PART = 0.50          # ... or from which both their option words and their content words overlap
NEAR_COPY_MIN_WORDS = 5        # content words each text needs before the second test applies
# The option-length cue. An option is a "phrase" when, with its TeX stripped, it holds at least
# PHRASE_MIN_WORDS words of two or more letters: it then reads as language, and its length is the
# writer's choice (how much to qualify, how much to explain). The length of a number, a formula or a
# single term follows from the subject matter instead, so such options are left out. An item is judged
# when every option is a phrase and the longest has at least PHRASE_MIN_CHARS characters: below that
# there is hardly room to qualify one option more than another.
PHRASE_MIN_WORDS = 2
PHRASE_MIN_CHARS = 25
# A strategy ("choose the longest", "choose the shortest", "choose the only hedged option") scores one
# point per item it gets right, ties sharing the point. Under a random placement of keys its score
# is chance (1 / options, averaged) give or take sd = sqrt(sum p(1 - p)) / n. The check fails when a
# score stands above chance by more than the larger of a floor and z standard deviations:
#  - over the whole catalogue (about 250 items, sd about 2.7 points) the score must stay near chance:
#    7.5 points or 3 sd, which a random placement exceeds about once in a thousand catalogues, while
#    a catalogue that favours the long key in one item in ten more than chance does not pass;
#  - per subject, small samples are noisy (one item moves a 10-item subject by 10 points), so the
#    margin is 15 points or 2.5 sd (about 1 false alarm in 160 subjects), and subjects with fewer than
#    CUE_MIN_ITEMS judged items are reported but not judged alone (they still count overall).
CUE_OVERALL_FLOOR, CUE_OVERALL_Z = 0.075, 3.0
CUE_SUBJECT_FLOOR, CUE_SUBJECT_Z = 0.15, 2.5
CUE_MIN_ITEMS = 8
# Words that qualify a claim. A key that alone among the options is qualified ("usually", "mainly",
# "in most cases") is the "most qualified option" cue: careful writers hedge the true statement and
# leave the false ones absolute. Judged like the length strategies, over items where exactly one
# option hedges.
HEDGE = re.compile(r"\b(usually|mainly|mostly|generally|often|sometimes|largely|chiefly|normally|typically"
                   r"|in most cases|as a rule|tends? to|partly|may|might|likely)\b", re.IGNORECASE)
# words too common or too close to layout to tell two questions apart
NEAR_COPY_IGNORED = {"mathrm", "left", "right", "displaystyle", "text", "quad", "ce", "mathbf", "vec",
                     "the", "a", "an", "of", "is", "in", "to", "and", "by", "be", "what", "which", "following"}
# words of a question's frame rather than its content
FRAME_WORDS = {"choose", "option", "that", "best", "completes", "sentence", "find", "how", "much", "many", "for",
               "from", "at", "with", "on", "its", "are", "was", "were", "has", "have", "this", "when", "will",
               "kg", "cm", "frac", "dfrac"}


def fold(text):
    return text.strip().upper()


def load_json(path, problems):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError) as e:
        problems.append(f"{path}: cannot be read as JSON: {e}")
        return None


def paper_parts(doc):
    """Returns (meta, sections) for any of the document shapes the service accepts."""
    meta = doc.get("meta") if isinstance(doc.get("meta"), dict) else doc
    body = doc.get("content") if isinstance(doc.get("content"), dict) else doc
    sections = body.get("sections")
    return meta, sections if isinstance(sections, list) else []


def question_topic(q):
    topics = q.get("topics")
    if isinstance(topics, list) and topics and isinstance(topics[0], str) and topics[0].strip():
        return topics[0].strip()
    topic = q.get("topic")
    if isinstance(topic, str) and topic.strip():
        return topic.strip()
    return "General"


def read_tracks(content, problems):
    """Returns {folded topic: [(file, topic as written), ...]} over every track file."""
    files = [os.path.join(content, "learning_tracks.json")]
    tracks_dir = os.path.join(content, "learning_tracks")
    if os.path.isdir(tracks_dir):
        files += sorted(os.path.join(tracks_dir, n) for n in os.listdir(tracks_dir) if n.endswith(".json"))
    defined = defaultdict(list)
    for path in files:
        if not os.path.exists(path):
            continue
        data = load_json(path, problems)
        if not isinstance(data, dict):
            if data is not None:
                problems.append(f"{path}: is not an object topic -> track")
            continue
        for topic in data:
            defined[fold(topic)].append((os.path.relpath(path, content), topic))
    return defined


def read_papers(content, problems):
    papers = []
    papers_dir = os.path.join(content, "papers")
    for name in sorted(os.listdir(papers_dir)):
        if not name.endswith(".json"):
            continue
        path = os.path.join(papers_dir, name)
        data = load_json(path, problems)
        if not isinstance(data, dict) or not isinstance(data.get("document"), dict):
            if data is not None:
                problems.append(f"{path}: has no \"document\" object")
            continue
        meta, sections = paper_parts(data["document"])
        body = meta.get("exam_body") if meta.get("exam_body") is not None else meta.get("exam")
        questions = [q for s in sections if isinstance(s, dict)
                     for q in (s.get("questions") or []) if isinstance(q, dict)]
        objective = [q for q in questions if q.get("options")]
        papers.append({
            "file": "papers/" + name,
            "id": meta.get("id"),
            "body": str(body),
            "subject": str(meta.get("subject")),
            "year": meta.get("year"),
            "minutes": meta.get("duration_minutes"),
            "type": str(meta.get("paper_type") or "Objective"),
            "topics": [(q.get("number"), question_topic(q)) for q in questions],
            "keys": [str(q.get("answer")).strip() for q in objective],
            "offered": sorted({k for q in objective for k in option_letters(q)}),
            "letters": [(q.get("number"), option_letters(q)) for q in objective],
            "features": [(q.get("number"), question_features(q)) for q in objective],
            "theory_keys": [k for q in questions for k in theory_keys(q)],
            "numbers": [q.get("number") for q in questions],
            "choices": [(q.get("number"), dict(zip(option_letters(q), option_texts(q))), str(q.get("answer")).strip())
                        for q in objective],
            "model_answers": [m for m in (data.get("model_answers") or []) if isinstance(m, dict)],
        })
    return papers


def theory_keys(q):
    """The answer keys of a theory question: number.label[.child] per part, else the number."""
    if q.get("options"):
        return []
    base = str(q.get("number"))
    parts = q.get("sub_questions")
    if not isinstance(parts, list) or not parts:
        return [base]
    keys = []
    for part in parts:
        label = f"{base}.{part.get('label')}" if isinstance(part, dict) else base
        children = part.get("children") if isinstance(part, dict) else None
        if isinstance(children, list) and children:
            keys += [f"{label}.{c.get('label')}" for c in children if isinstance(c, dict)]
        else:
            keys.append(label)
    return keys


def scheme_faults(paper):
    """Theory parts without a marking scheme, and schemes whose points' marks miss the part's."""
    if paper["type"].lower() in ("objective", "mcq"):
        return []
    faults = []
    entries = {str(m.get("question_key")): m for m in paper["model_answers"]}
    for key in paper["theory_keys"]:
        entry = entries.get(key)
        scheme = entry.get("marking_scheme") if entry else None
        marks = entry.get("marks") if entry else None
        if not isinstance(scheme, list) or not scheme or not isinstance(marks, (int, float)) or marks <= 0:
            faults.append(f"{key}: no marks and marking scheme")
            continue
        points = [pt for pt in scheme if isinstance(pt, dict)]
        total = sum(pt.get("marks") for pt in points if isinstance(pt.get("marks"), (int, float)))
        if abs(total - marks) > 1e-9 or len(points) != len(scheme):
            faults.append(f"{key}: points add up to {total:g}, the part is worth {marks:g}")
        for i, pt in enumerate(points):
            groups = pt.get("evidence")
            if (not isinstance(groups, list) or not groups
                    or not all(isinstance(g, list) and g and all(isinstance(x, str) and x.strip() for x in g)
                               for g in groups)):
                faults.append(f"{key}: point {i + 1} has no phrases to look for")
    return faults


def option_letters(q):
    """The letters a question offers, from either option shape (object or list of {key, value})."""
    options = q.get("options")
    if isinstance(options, dict):
        return [str(k).strip() for k in options]
    if isinstance(options, list):
        return [str(o.get("key")).strip() for o in options if isinstance(o, dict)]
    return []


def option_texts(q):
    options = q.get("options")
    if isinstance(options, dict):
        return [str(v) for v in options.values()]
    if isinstance(options, list):
        return [str(o.get("value")) for o in options if isinstance(o, dict)]
    return []


def words(text, numbers_as_zero=True):
    """The words of a question or option: TeX command names as words, a name inside a sentence as NAME."""
    t = re.sub(r"\\([a-zA-Z]+)", lambda m: " " + ("frac" if m.group(1) == "dfrac" else m.group(1)) + " ", text)
    t = re.sub(r"(?<=[a-z,;:] )[A-Z][a-z]+\b", " NAME ", t)
    if numbers_as_zero:
        t = re.sub(r"\d+(\.\d+)?", "0", t)
    return [w for w in re.findall(r"[a-z0-9.]+|[=+\-^_]", t.lower()) if w not in NEAR_COPY_IGNORED]


def question_features(q):
    """(all features, option words, content words): word pairs of the question text (numbers as 0) with the
    words of its options (numbers as written); the option words alone; the content words of the text alone."""
    w = ["^"] + words(str(q.get("question") or "")) + ["$"]
    options = {x for v in option_texts(q) for x in words(v, numbers_as_zero=False)}
    content = {x for x in w if len(x) > 2 and x not in FRAME_WORDS}
    features = {("q", w[i], w[i + 1]) for i in range(len(w) - 1)} | {("o", x) for x in options}
    return features, options, content


def jaccard(a, b):
    return len(a & b) / len(a | b) if a or b else 0.0


def near_copies(papers):
    """[(similarity, file, number, file, number)] for question pairs of different papers at NEAR_COPY or above."""
    items = [(p["file"], number, f) for p in papers for number, f in p["features"]]
    found = []
    for (fa, na, (a, oa, ca)), (fb, nb, (b, ob, cb)) in itertools.combinations(items, 2):
        if fa == fb or not a or not b:
            continue
        similarity = jaccard(a, b)
        reworded = (min(len(ca), len(cb)) >= NEAR_COPY_MIN_WORDS
                    and jaccard(oa, ob) >= NEAR_COPY_PART and jaccard(ca, cb) >= NEAR_COPY_PART)
        if similarity >= NEAR_COPY or reworded:
            found.append((similarity, fa, na, fb, nb))
    return sorted(found, key=lambda x: (-x[0], x[1:]))


def lopsided_keys(paper):
    """What is lopsided about one paper's answer keys, as a list of findings (empty when balanced)."""
    keys = paper["keys"]
    n = len(keys)
    findings = []
    if n >= MIN_QUESTIONS_FOR_SHARE:
        for letter in sorted(set(keys)):
            count = keys.count(letter)
            if count > MAX_KEY_SHARE * n:
                findings.append(f"{letter} is the key of {count} of {n} questions ({100 * count / n:.0f} %, "
                                f"more than {100 * MAX_KEY_SHARE:.0f} %)")
    if n >= MIN_QUESTIONS_FOR_UNUSED:
        never = [letter for letter in paper["offered"] if letter not in keys]
        if never:
            findings.append(f"{', '.join(never)} offered but never the key in {n} questions")
    return findings


def misshapen_options(paper):
    """Questions whose letters have a gap or do not start at A, and, in a UTME paper, any not A to D."""
    findings = []
    for number, letters in paper["letters"]:
        ordered = sorted(letters)
        if ordered != [chr(ord("A") + i) for i in range(len(ordered))]:
            findings.append(f"q{number} offers {', '.join(ordered)}: not a run of letters from A")
        elif paper["body"].upper() == "UTME" and ordered != UTME_LETTERS:
            findings.append(f"q{number} offers {', '.join(ordered)}: a UTME question offers A to D")
    return findings


def out_of_order(paper):
    """Where a paper's records, read in order across its sections, stop running 1, 2, 3 ...: a student sits
    them in that order, so numbers that interleave between sections send them from Q6 to Q12 and back to Q4.
    The fix is to move the records, never to renumber them (stored attempts and images name the numbers)."""
    for position, number in enumerate(paper["numbers"], start=1):
        if number != position:
            return f"record {position} is numbered {number} (order read: {', '.join(map(str, paper['numbers']))})"
    return None


def visible_text(text):
    """An option as the student reads it: TeX delimiters, commands and braces gone, spaces collapsed."""
    t = re.sub(r"\\[()\[\]]|\$", "", text)
    t = re.sub(r"\\[a-zA-Z]+", " ", t)
    t = re.sub(r"[{}]", "", t)
    return re.sub(r"\s+", " ", t).strip()


def is_phrase_item(options):
    texts = [visible_text(v) for v in options.values()]
    return (len(texts) >= 2 and max(len(t) for t in texts) >= PHRASE_MIN_CHARS
            and all(len(re.findall(r"[A-Za-z]{2,}", t)) >= PHRASE_MIN_WORDS for t in texts))


class Strategy:
    """The running score of one answering strategy: points won (ties share), chance and its variance."""
    def __init__(self):
        self.n, self.points, self.chance, self.variance = 0, 0.0, 0.0, 0.0

    def add(self, picked, key, options):
        p = 1 / options
        self.n += 1
        self.points += (key in picked) / len(picked)
        self.chance += p
        self.variance += p * (1 - p)

    def share(self):
        return self.points / self.n if self.n else 0.0

    def too_high(self, floor, z):
        """True when the score stands above chance by more than the floor and z standard deviations."""
        if not self.n:
            return False
        excess = (self.points - self.chance) / self.n
        return excess > max(floor, z * self.variance ** 0.5 / self.n)

    def text(self):
        return f"{100 * self.share():5.1f} %"


def answer_cues(papers):
    """{subject or None for the catalogue: {"longest", "shortest", "hedged": Strategy}} and the hedged keys."""
    cues = defaultdict(lambda: {"longest": Strategy(), "shortest": Strategy(), "hedged": Strategy()})
    hedged_keys = []
    for p in papers:
        for number, options, key in p["choices"]:
            if key not in options:
                continue
            for scope in (p["subject"], None):
                if is_phrase_item(options):
                    lengths = {k: len(visible_text(v)) for k, v in options.items()}
                    longest, shortest = max(lengths.values()), min(lengths.values())
                    cues[scope]["longest"].add([k for k, n in lengths.items() if n == longest], key, len(options))
                    cues[scope]["shortest"].add([k for k, n in lengths.items() if n == shortest], key, len(options))
                hedged = [k for k, v in options.items() if HEDGE.search(visible_text(v))]
                if len(hedged) == 1:
                    cues[scope]["hedged"].add(hedged, key, len(options))
                    if scope is None and hedged[0] == key:
                        hedged_keys.append(f"{p['file']} q{number}")
    return cues, hedged_keys


def cue_faults(cues):
    """The strategies that beat chance by too much, overall or in a subject with enough items."""
    faults = []
    for scope, strategies in cues.items():
        floor, z = (CUE_OVERALL_FLOOR, CUE_OVERALL_Z) if scope is None else (CUE_SUBJECT_FLOOR, CUE_SUBJECT_Z)
        for name, strategy in strategies.items():
            if (scope is None or strategy.n >= CUE_MIN_ITEMS) and strategy.too_high(floor, z):
                faults.append(f"{scope or 'all subjects'}: choosing the {name} option scores {strategy.text().strip()} "
                              f"over {strategy.n} items, chance {100 * strategy.chance / strategy.n:.1f} %")
    return sorted(faults)


def exam_group(body):
    """University Post-UTME bodies are grouped as the service matches them (case-insensitive)."""
    return body.upper() if body.upper().startswith("POST_UTME_") else body


def report(content, markdown):
    problems = []
    defined = read_tracks(content, problems)
    papers = read_papers(content, problems)

    # (a) topics without a learning track, with where they are used
    used = defaultdict(list)
    for p in papers:
        for number, topic in p["topics"]:
            used[topic].append(f"{p['file']} q{number}")
    missing = {t: w for t, w in used.items() if fold(t) not in defined}
    # (b) topics defined more than once
    repeated = {k: v for k, v in defined.items() if len(v) > 1}

    groups = defaultdict(list)
    for p in papers:
        groups[(exam_group(p["body"]), p["subject"])].append(p)
    subject_topics = defaultdict(set)
    utme_topics = defaultdict(set)
    for p in papers:
        for _, topic in p["topics"]:
            subject_topics[p["subject"]].add(fold(topic))
            if p["body"].upper() == "UTME":
                utme_topics[p["subject"]].add(fold(topic))
    thin = {s: len(t) for s, t in utme_topics.items() if len(t) < MIN_UTME_TOPICS}
    # (e) universities of patterns.json without papers, or without a paper for a subject they name
    names = university_names(content, problems)
    uncovered = []
    patterns = load_json(os.path.join(content, "patterns.json"), []) or {}
    for key, pattern in patterns.items():
        body = "POST_UTME_" + key.replace(" ", "_").upper()
        have = {s for b, s in groups if b == body}
        if not have:
            uncovered.append(f"{key} ({names.get(body, key)}): no papers")
            continue
        named = pattern.get("subjects") if isinstance(pattern, dict) else None
        for subject in named or []:
            if subject not in have:
                uncovered.append(f"{key}: no {subject} paper")

    # (f) lopsided answer keys
    lopsided = {p["file"]: f for p in papers if (f := lopsided_keys(p))}
    # (g) option letters out of shape
    misshapen = {p["file"]: f for p in papers if (f := misshapen_options(p))}
    # (h) near-copies across papers
    copies = near_copies(papers)
    # (i) theory parts without a sound marking scheme
    unmarked = {p["file"]: f for p in papers if (f := scheme_faults(p))}
    # (j) UTME papers timed off the UTME rate
    mistimed = {p["file"]: (p["minutes"], want) for p in papers
                if p["body"].upper() == "UTME" and p["type"].lower() in ("objective", "mcq")
                and p["minutes"] != (want := round(len(p["topics"]) * UTME_MINUTES_PER_QUESTION))}

    # (k) records not numbered 1..n in reading order
    disordered = {p["file"]: f for p in papers if (f := out_of_order(p))}
    # (l), (m) answer cues: the longest, the shortest and the only hedged option
    cues, hedged_keys = answer_cues(papers)
    cued = cue_faults(cues)

    if markdown:
        print_markdown(papers, groups, university_names(content, problems))
    else:
        print(f"Catalogue: {len(papers)} papers, "
              f"{sum(len(p['topics']) for p in papers)} questions, "
              f"{len(defined)} learning tracks\n")
        print("(a) topics without a learning track:" + ("" if missing else " none"))
        for t in sorted(missing):
            where = missing[t]
            print(f"  {t}  ({len(where)} question{'s' if len(where) != 1 else ''}: "
                  f"{', '.join(where[:4])}{', ...' if len(where) > 4 else ''})")
        print("(b) topics defined in more than one place:" + ("" if repeated else " none"))
        for k in sorted(repeated):
            print("  " + "; ".join(f"{topic!r} in {f}" for f, topic in repeated[k]))
        print("(c) papers per exam body and subject:")
        for (body, subject) in sorted(groups):
            ps = sorted(groups[(body, subject)], key=lambda p: (p["year"] or 0, p["id"] or 0))
            listed = ", ".join(f"{p['year']}{'' if p['type'].lower() in ('objective', 'mcq') else ' ' + p['type']}"
                               f" #{p['id']}: {len(p['topics'])}q" for p in ps)
            print(f"  {body:24} {subject:24} {len(ps)} paper{'s' if len(ps) != 1 else ' '}  {listed}")
        print("(d) distinct topics per subject (all papers / UTME papers):")
        for s in sorted(subject_topics):
            u = f"{len(utme_topics[s])}" if s in utme_topics else "-"
            flag = f"   WARNING: fewer than {MIN_UTME_TOPICS} UTME topics" if s in thin else ""
            print(f"  {s:24} {len(subject_topics[s]):3} / {u:>3}{flag}")
        print("(e) Post-UTME universities of patterns.json lacking papers:" + ("" if uncovered else " none"))
        for line in uncovered:
            print(f"  WARNING: {line}")
        print("(f) papers with lopsided answer keys:" + ("" if lopsided else " none"))
        for file in sorted(lopsided):
            counts = ", ".join(f"{k} {ps['keys'].count(k)}" for ps in papers if ps["file"] == file
                               for k in ps["offered"])
            print(f"  {file} (keys: {counts}): {'; '.join(lopsided[file])}")
        print("(g) questions whose option letters are out of shape:" + ("" if misshapen else " none"))
        for file in sorted(misshapen):
            print(f"  {file}: {'; '.join(misshapen[file])}")
        print(f"(h) near-copies across papers (similarity {NEAR_COPY:.2f} or more, or options and content words "
              f"{NEAR_COPY_PART:.2f} or more):" + ("" if copies else " none"))
        for similarity, fa, na, fb, nb in copies:
            print(f"  {similarity:.2f}  {fa} q{na}  ~  {fb} q{nb}")
        theory = [p for p in papers if p["type"].lower() not in ("objective", "mcq")]
        print(f"(i) theory parts without a sound marking scheme ({sum(len(p['theory_keys']) for p in theory)} parts "
              f"in {len(theory)} papers):" + ("" if unmarked else " none"))
        for file in sorted(unmarked):
            print(f"  {file}: {'; '.join(unmarked[file])}")
        print("(j) UTME papers timed off the UTME rate:" + ("" if mistimed else " none"))
        for file in sorted(mistimed):
            have, want = mistimed[file]
            print(f"  {file}: {have} minutes, {want} at the UTME rate")
        print("(k) papers whose records, read in order across sections, are not numbered 1..n:"
              + ("" if disordered else " none"))
        for file in sorted(disordered):
            print(f"  {file}: {disordered[file]}")
        print(f"(l) choosing the longest or the shortest option, on items whose options are phrases "
              f"(ties share the point; subjects of fewer than {CUE_MIN_ITEMS} items are not judged alone):")
        print(f"  {'':24} {'items':>5} {'chance':>8} {'longest':>8} {'shortest':>8}")
        for scope in sorted(cues, key=lambda s: (s is None, s or "")):
            longest, shortest = cues[scope]["longest"], cues[scope]["shortest"]
            if longest.n:
                print(f"  {scope or 'all subjects':24} {longest.n:5} {100 * longest.chance / longest.n:6.1f} %"
                      f" {longest.text():>8} {shortest.text():>8}")
        hedged = cues[None]["hedged"]
        print(f"(m) the only hedged option (usually, mainly, in most cases ...) is the key in {round(hedged.points)} of "
              f"{hedged.n} items with one hedged option ({hedged.text().strip()}, chance "
              f"{100 * hedged.chance / max(hedged.n, 1):.1f} %)" + (":" if hedged_keys else ""))
        for where in hedged_keys:
            print(f"  {where}")
        print("(l, m) answer cues far above chance:" + ("" if cued else " none"))
        for line in cued:
            print(f"  {line}")

    for line in problems:
        print("error: " + line, file=sys.stderr)
    failed = bool(missing or repeated or lopsided or misshapen or copies or unmarked or mistimed or disordered
                  or cued or problems)
    if not markdown:
        warned = thin or uncovered
        print("\nresult: " + ("FAIL" if failed else "ok") + (" (with warnings)" if warned and not failed else ""))
    return 1 if failed else 0


def university_names(content, problems):
    """Maps POST_UTME_<KEY> (upper case) to the university's full name from patterns.json."""
    path = os.path.join(content, "patterns.json")
    data = load_json(path, problems) if os.path.exists(path) else None
    names = {}
    for key, pattern in (data or {}).items():
        if isinstance(pattern, dict):
            names["POST_UTME_" + key.replace(" ", "_").upper()] = pattern.get("full_name", key)
    return names


def print_markdown(papers, groups, names):
    bodies = sorted({b for b, _ in groups}, key=lambda b: (b.startswith("POST"), b))
    print(f"{len(papers)} papers, {sum(len(p['topics']) for p in papers)} questions.\n")
    print("| Exam body | Subject | Years (questions) | Topics |")
    print("|---|---|---|---|")
    for body in bodies:
        label = f"{body} ({names[body]})" if body in names else body
        for subject in sorted(s for b, s in groups if b == body):
            ps = sorted(groups[(body, subject)], key=lambda p: (p["year"] or 0, p["id"] or 0))
            cells = ", ".join(f"{p['year']} ({len(p['topics'])}"
                              f"{'' if p['type'].lower() in ('objective', 'mcq') else ', ' + p['type'].lower()})"
                              for p in ps)
            topics = len({fold(t) for p in ps for _, t in p["topics"]})
            print(f"| {label} | {subject} | {cells} | {topics} |")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--content", default=os.path.join(here, "..", "content"), help="the content directory")
    ap.add_argument("--markdown", action="store_true", help="print the catalogue summary as Markdown")
    args = ap.parse_args()
    content = os.path.normpath(args.content)
    if not os.path.isdir(os.path.join(content, "papers")):
        print(f"error: {content}/papers is not a directory", file=sys.stderr)
        return 1
    return report(content, args.markdown)


if __name__ == "__main__":
    sys.exit(main())
