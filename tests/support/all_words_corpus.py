#!/usr/bin/env python3
"""Files and "all of these words" queries with their answers, computed here, apart from the
program: a file matches when each word not excluded is in its decoded text and no excluded word
is. Words hold no line break, so being in the text is being within one of its lines.

Usage: all_words_corpus.py FOLDER
Writes the files into FOLDER/files and one case a line into FOLDER/cases.tsv:
query <TAB> case-sensitive (0/1) <TAB> whole words (0/1) <TAB> matching names, comma-separated.
"""

import codecs
import os
import random
import re
import sys

ASCII_WORDS = ["alpha", "Beta", "gamma", "needle", "hay_stack", "x42", "tree"]
OTHER_WORDS = ["café", "naïve", "Ωmega", "日本語", "𝒳ray", "ÉCOLE"]
FILLER = ["lorem", "ipsum", "dolor", "sit", "amet", "-", "and", "alphabet", "needles", "école"]
CHUNK = 256 * 1024  # the reading's chunk, where words are put across its seams

UPPER = {c: c - 32 for c in range(ord("a"), ord("z") + 1)}


def decoded(data):
    """The text as the program defines it: the byte-order mark chooses the encoding, a fault
    after a UTF-8 mark empties the text, other bytes are UTF-8 with faults replaced, and the text
    ends at its first zero."""
    if data.startswith(codecs.BOM_UTF8):
        try:
            text = data[3:].decode("utf-8")
        except UnicodeDecodeError:
            return ""
    elif data.startswith(codecs.BOM_UTF16_LE):
        text = data[2:].decode("utf-16-le", "replace")
    elif data.startswith(codecs.BOM_UTF16_BE):
        text = data[2:].decode("utf-16-be", "replace")
    else:
        text = data.decode("utf-8", "replace")
    return text.split("\0", 1)[0]


def holds(text, word, case_sensitive, whole):
    if not case_sensitive:
        text, word = text.translate(UPPER), word.translate(UPPER)
    if whole:
        return re.search(r"(?<!\w)" + re.escape(word) + r"(?!\w)", text) is not None
    return word in text


def encoded(text, encoding):
    if encoding == "utf-8":
        return text.encode("utf-8")
    if encoding == "utf-8-bom":
        return codecs.BOM_UTF8 + text.encode("utf-8")
    if encoding == "utf-16-le":
        return codecs.BOM_UTF16_LE + text.encode("utf-16-le")
    return codecs.BOM_UTF16_BE + text.encode("utf-16-be")


def small_text(rng):
    lines = []
    for _ in range(rng.randint(1, 8)):
        words = [rng.choice(ASCII_WORDS + OTHER_WORDS + FILLER * 2) for _ in range(rng.randint(0, 6))]
        if rng.random() < 0.3:
            words = [w.upper() if rng.random() < 0.5 else w.lower() for w in words]
        lines.append(" ".join(words))
    if rng.random() < 0.3:
        # A word cut in two by a line break is not that word.
        word = rng.choice(ASCII_WORDS + OTHER_WORDS)
        cut = rng.randint(1, len(word) - 1)
        lines.append("x " + word[:cut] + rng.choice(["\n", "\r\n", "\r"]) + word[cut:] + " y")
    return rng.choice(["\n", "\r\n"]).join(lines)


def large_text(rng, encoding, words):
    """Filler of some 600 KB with each word put across a seam of the reading's chunks: the seam
    falls inside the word's bytes, within a character when the word's first is not ASCII."""
    codec = "utf-16-le" if encoding.startswith("utf-16") else "utf-8"
    size = len(encoded("", encoding))  # the mark's bytes
    parts = []
    for seam, word in enumerate(words, 1):
        # Bytes of the word before the seam: in UTF-8 one, inside the first character where it
        # has several, else two; in UTF-16 its first unit, half of a pair where it starts one.
        if codec == "utf-8":
            before = 1 if len(word[:1].encode(codec)) > 1 else 2
        else:
            before = 2
        start = seam * CHUNK - before - len(" ".encode(codec))
        while size < start:
            part = rng.choice(FILLER) + rng.choice([" ", "\n"])
            part = part[:max(1, (start - size) // len("x".encode(codec)))]
            parts.append(part)
            size += len(part.encode(codec))
        parts.append(" " + word + " ")
        size += len((" " + word + " ").encode(codec))
    return "".join(parts) + "end\n"


def main():
    folder = sys.argv[1]
    files = os.path.join(folder, "files")
    os.makedirs(files)
    rng = random.Random(20261218)
    encodings = ["utf-8", "utf-8-bom", "utf-16-le", "utf-16-be"]
    texts = {}
    for i in range(48):
        encoding = encodings[i % 4]
        texts["small%02d-%s.txt" % (i, encoding)] = encoded(small_text(rng), encoding)
    for i, encoding in enumerate(encodings):
        words = rng.sample(ASCII_WORDS + OTHER_WORDS, 2)
        texts["large%d-%s.txt" % (i, encoding)] = encoded(large_text(rng, encoding, words), encoding)
    # After the zero that ends the text, words count no more; after a fault behind a UTF-8 mark,
    # there is no text at all.
    texts["zero.txt"] = b"alpha tree\n\0needle Beta\n"
    texts["fault-after-mark.txt"] = codecs.BOM_UTF8 + b"alpha needle \xff tree\n"
    for name, data in texts.items():
        with open(os.path.join(files, name), "wb") as out:
            out.write(data)
    texts_decoded = {name: decoded(data) for name, data in texts.items()}

    vocabulary = ASCII_WORDS + OTHER_WORDS
    with open(os.path.join(folder, "cases.tsv"), "w", encoding="utf-8") as cases:
        for i in range(40):
            positive = rng.sample(vocabulary, rng.randint(1, 3))
            if rng.random() < 0.3:
                # A phrase: two words with one blank between them, as the filler joins them.
                positive[0] = positive[0] + " " + rng.choice(FILLER + vocabulary)
            negative = rng.sample(vocabulary + FILLER, rng.randint(0, 1))
            negative = [w for w in negative if w not in positive]
            case_sensitive = i % 2 == 1
            whole = i % 4 >= 2
            query = " ".join(['"%s"' % w if " " in w else w for w in positive] +
                             ['-"%s"' % w if " " in w else "-" + w for w in negative])
            matching = sorted(
                name for name, text in texts_decoded.items()
                if all(holds(text, w, case_sensitive, whole) for w in positive)
                and not any(holds(text, w, case_sensitive, whole) for w in negative))
            cases.write("%s\t%d\t%d\t%s\n" % (query, case_sensitive, whole, ",".join(matching)))


if __name__ == "__main__":
    main()
