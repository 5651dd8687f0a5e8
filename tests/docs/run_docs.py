#!/usr/bin/env python3
"""Checks the examples of the user's manual, and that it covers the assembler.

    run_docs.py --asm A --link L --sim S --dump D DOC.md
        Runs the fenced blocks of one document:
        ```asm            assembled alone ("mcs48asm ex,ex,ex" in a fresh folder);
                          it must end with status 0 and print no error report
        ```asm file=NAME  (any kind with file=NAME) saved as NAME in the
                          document's folder, shared by the document in order
        ```lst            right after an asm block (blank lines between at
                          most): each non-blank line is a whole line of the
                          example's list file
        ```error          the same place: the example must end with status 1
                          and each non-blank line is a whole line of the list
                          file or of the console output
        ```console        "$ " lines are commands run with bash in the
                          document's folder, the lines after one its output
                          (standard output and error together); "..." stands
                          for any number of lines; "console status=N": the
                          last command ends with N, the others with 0
        Any other block is left alone. Trailing blanks never count, nor
        blank lines at the end of a command's output. Only fences at the
        start of a line are read.

    run_docs.py --completeness ROOT
        Every directive, word operator and instruction mnemonic of the
        assembler's tables appears as a word in ROOT/docs/*.md, and every
        message of its message table in ROOT/docs/errors.md.

Failures name the document and the line of the block, with what was expected
and what came."""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

PROGRAMS = ("mcs48asm", "mcs48link", "mcs48sim", "mcs48dump")
COMMAND_TIMEOUT = 60  # seconds; a hanging example fails instead of stopping the run
FENCE = re.compile(r"^(`{3,})(.*)$")


class Block:
    def __init__(self, line, info, text, follows_asm):
        self.line = line            # line number of the opening fence
        words = info.split()
        self.kind = words[0] if words else ""
        self.attrs = dict(w.split("=", 1) for w in words[1:] if "=" in w)
        self.text = text            # list of lines, without newlines
        self.follows_asm = follows_asm  # the asm block right before, or None


def read_blocks(path):
    """The fenced blocks of a Markdown file, each knowing the asm block it follows."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    blocks, problems = [], []
    previous = None       # the last block, while only blank lines follow it
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            if lines[i].strip():
                previous = None
            i += 1
            continue
        fence, info, start = m.group(1), m.group(2).strip(), i + 1
        i += 1
        body = []
        while i < len(lines) and not (lines[i].startswith(fence) and not lines[i].strip("`").strip()):
            body.append(lines[i])
            i += 1
        if i == len(lines):
            problems.append(f"{path}:{start}: the block is never closed")
            break
        i += 1
        follows = previous if previous is not None and previous.kind == "asm" else None
        block = Block(start, info, body, follows)
        blocks.append(block)
        previous = block
    return blocks, problems


def trimmed(lines):
    """Lines without trailing blanks, and without blank lines at the end."""
    out = [l.rstrip() for l in lines]
    while out and not out[-1]:
        out.pop()
    return out


def matches(expected, got):
    """Whether the lines match, a line "..." standing for any number of lines."""
    # reach[j]: the first i expected lines can match the first j got lines.
    reach = [True] + [False] * len(got)
    for want in expected:
        if want == "...":
            for j in range(1, len(got) + 1):
                reach[j] = reach[j] or reach[j - 1]
        else:
            reach = [False] + [reach[j - 1] and got[j - 1] == want for j in range(1, len(got) + 1)]
    return reach[len(got)]


def indented(lines):
    return "\n".join("    | " + l for l in lines) if lines else "    (nothing)"


class Document:
    def __init__(self, path, env):
        self.path = path
        self.env = env
        self.failures = []
        self.checked = 0
        self.scratch = tempfile.mkdtemp(prefix="docs-")

    def fail(self, block, what, expected=None, got=None):
        text = f"{self.path}:{block.line}: {block.kind} block: {what}"
        if expected is not None:
            text += f"\n  expected:\n{indented(expected)}"
        if got is not None:
            text += f"\n  got:\n{indented(got)}"
        self.failures.append(text)

    def run(self, command, cwd):
        try:
            done = subprocess.run(["bash", "-c", command], cwd=cwd, env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=COMMAND_TIMEOUT)
            return done.returncode, done.stdout.decode("latin-1")
        except subprocess.TimeoutExpired as e:
            return None, (e.stdout or b"").decode("latin-1") + f"(stopped after {COMMAND_TIMEOUT} s)\n"

    def save(self, block):
        name = block.attrs["file"]
        target = os.path.normpath(os.path.join(self.scratch, name))
        if os.path.isabs(name) or not target.startswith(self.scratch + os.sep):
            self.fail(block, f"file={name} leaves the document's folder")
            return
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as f:
            f.write("".join(l + "\n" for l in block.text))

    def assemble(self, block):
        """Assembles the example in a fresh folder: its status, console lines, list lines."""
        folder = tempfile.mkdtemp(prefix="ex-", dir=self.scratch)
        with open(os.path.join(folder, "ex.s03"), "w", encoding="utf-8") as f:
            f.write("".join(l + "\n" for l in block.text))
        status, console = self.run("mcs48asm ex,ex,ex", folder)
        listing = ""
        if os.path.exists(os.path.join(folder, "ex.lst")):
            with open(os.path.join(folder, "ex.lst"), encoding="latin-1") as f:
                listing = f.read()
        return status, console.split("\n"), listing.split("\n")

    def check_example(self, block, result, check):
        status, console, listing = result
        self.checked += 1
        has_report = any(l.startswith("Error in ") for l in console + listing)
        if check is None or check.kind == "lst":
            if status != 0 or has_report:
                self.fail(block, f"the example should assemble without errors (exit status {status})",
                          got=trimmed(console))
                return
        if check is None:
            return
        self.checked += 1
        wanted = [l.rstrip() for l in check.text if l.strip()]
        if check.kind == "lst":
            have = {l.rstrip() for l in listing}
            missing = [l for l in wanted if l not in have]
            if missing:
                self.fail(check, "lines missing from the list file", expected=missing, got=trimmed(listing))
        else:
            if status != 1:
                self.fail(check, f"the example should fail with exit status 1, got {status}",
                          got=trimmed(console))
                return
            have = {l.rstrip() for l in listing + console}
            missing = [l for l in wanted if l not in have]
            if missing:
                self.fail(check, "lines missing from the list file and the console", expected=missing,
                          got=trimmed(console))

    def check_console(self, block):
        self.checked += 1
        want_status = block.attrs.get("status", "0")
        if not want_status.isdigit():
            self.fail(block, f"status={want_status} is not a number")
            return
        sessions, current = [], None
        for l in block.text:
            if l.startswith("$ "):
                current = (l[2:], [])
                sessions.append(current)
            elif current is None:
                if l.strip():
                    self.fail(block, f"output before the first command: {l!r}")
                    return
            else:
                current[1].append(l)
        if not sessions:
            self.fail(block, "no command (a line starting with \"$ \")")
        for n, (command, expected) in enumerate(sessions):
            last = n == len(sessions) - 1
            status, output = self.run(command, self.scratch)
            wanted_here = int(want_status) if last else 0
            got = trimmed(output.split("\n"))
            if status != wanted_here:
                self.fail(block, f"$ {command}: exit status {status}, expected {wanted_here}", got=got)
                return
            if not matches(trimmed(expected), got):
                self.fail(block, f"$ {command}: the output differs", expected=trimmed(expected), got=got)
                return

    def check(self):
        blocks, problems = read_blocks(self.path)
        pending = None  # an asm example whose result a following lst or error block may check
        for block in blocks:
            if pending is not None and block.follows_asm is pending[0] and block.kind in ("lst", "error"):
                self.check_example(pending[0], pending[1], block)
                pending = None
                continue
            if pending is not None:
                self.check_example(pending[0], pending[1], None)
                pending = None
            if "file" in block.attrs:
                self.save(block)
            elif block.kind == "asm":
                pending = (block, self.assemble(block))
            elif block.kind in ("lst", "error"):
                self.fail(block, "does not directly follow an asm block that is assembled (one without file=)")
            elif block.kind == "console":
                self.check_console(block)
        if pending is not None:
            self.check_example(pending[0], pending[1], None)
        self.failures.extend(problems)
        shutil.rmtree(self.scratch, ignore_errors=True)


def check_documents(args):
    bindir = tempfile.mkdtemp(prefix="docs-bin-")
    for name, program in zip(PROGRAMS, (args.asm, args.link, args.sim, args.dump)):
        os.symlink(os.path.abspath(program), os.path.join(bindir, name))
    env = dict(os.environ, SOURCE_DATE_EPOCH="0", PATH=bindir + os.pathsep + os.environ.get("PATH", ""))
    # A make run by a session must behave as at a prompt, not as a child of
    # the make that runs the tests.
    for name in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL"):
        env.pop(name, None)
    failures = []
    try:
        for path in args.documents:
            doc = Document(path, env)
            doc.check()
            failures += doc.failures
            for f in doc.failures:
                print(f)
            print(f"{path}: {doc.checked} blocks checked, {len(doc.failures)} failures")
    finally:
        shutil.rmtree(bindir, ignore_errors=True)
    return 1 if failures else 0


# The assembler's tables, read from its sources.

def cxx_string(literal):
    """The text of a C++ string literal's inside (simple escapes only)."""
    return re.sub(r'\\(.)', r'\1', literal)


def read_source(root, name):
    with open(os.path.join(root, name), encoding="utf-8") as f:
        return f.read()


def table_rows(source, table):
    """The text of the initializer of "NAME[...] = { ... };"."""
    m = re.search(re.escape(table) + r"\[[^\]]*\]\s*=\s*\{(.*?)\n\};", source, re.S)
    if not m:
        raise SystemExit(f"table {table} not found")
    return m.group(1)


def assembler_words(root):
    """(mnemonics, directives, word operators) of the keyword and instruction tables."""
    keywords = read_source(root, "asm/symbols/keywords.cpp")
    instructions = read_source(root, "asm/encode/instructions.cpp")
    count = int(re.search(r"KeywordCount = (\d+)", read_source(root, "asm/symbols/keywords.h")).group(1))
    entries = int(re.search(r"InstructionCount = (\d+)", read_source(root, "asm/encode/instructions.h")).group(1))
    words = re.findall(r'\{"([A-Z0-9 ]{6})",\s*(\w+),\s*(\d+)\}', table_rows(keywords, "KeywordTable"))
    groups = re.findall(r"\{0x[0-9A-Fa-f]+,\s*[^,]+(?:,\s*\d+\))?,\s*(\w+),",
                        table_rows(instructions, "InstructionTable"))
    if len(words) != count or len(groups) != entries:
        raise SystemExit(f"read {len(words)} of {count} keywords, {len(groups)} of {entries} instruction entries")
    mnemonics, directives, operators = [], [], []
    for key, kind, value in words:
        word = key.strip()
        if kind == "OperationWord":
            (mnemonics if groups[int(value)].startswith("Group") else directives).append(word)
        elif kind != "OperandWord":
            operators.append(word)
    return mnemonics, directives, operators


def assembler_messages(root):
    rows = table_rows(read_source(root, "asm/diag/diag.cpp"), "MessageTable")
    messages = [cxx_string(m) for m in re.findall(r'/\*\s*\d+\s*\*/\s*"((?:[^"\\]|\\.)*)"', rows)]
    if len(messages) != 32:
        raise SystemExit(f"read {len(messages)} of 32 messages")
    # A value follows some messages; the text up to it is what a reader finds.
    return sorted({m.rstrip() for m in messages})


def check_completeness(root):
    docs = os.path.join(root, "docs")
    texts = {}
    for name in sorted(os.listdir(docs)) if os.path.isdir(docs) else []:
        if name.endswith(".md"):
            with open(os.path.join(docs, name), encoding="utf-8") as f:
                texts[name] = f.read()
    everything = "\n".join(texts.values())
    failures = []
    mnemonics, directives, operators = assembler_words(root)
    for what, words in (("instruction mnemonics", mnemonics), ("directives", directives),
                        ("word operators", operators)):
        missing = [w for w in words if not re.search(r"(?<![\w$?])" + re.escape(w) + r"(?![\w$?])", everything)]
        print(f"{what}: {len(words) - len(missing)} of {len(words)} in docs/*.md")
        if missing:
            failures.append(f"{what} missing from docs/*.md: {' '.join(missing)}")
    errors = texts.get("errors.md", "")
    messages = assembler_messages(root)
    missing = [m for m in messages if m not in errors]
    print(f"error messages: {len(messages) - len(missing)} of {len(messages)} in docs/errors.md")
    if missing:
        failures.append("error messages missing from docs/errors.md:\n" + "\n".join("    " + m for m in missing))
    for f in failures:
        print(f)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--asm")
    parser.add_argument("--link")
    parser.add_argument("--sim")
    parser.add_argument("--dump")
    parser.add_argument("--completeness", metavar="ROOT")
    parser.add_argument("documents", nargs="*")
    args = parser.parse_args()
    if args.completeness:
        return check_completeness(args.completeness)
    if not all((args.asm, args.link, args.sim, args.dump)) or not args.documents:
        parser.error("give --asm, --link, --sim, --dump and at least one document")
    return check_documents(args)


if __name__ == "__main__":
    sys.exit(main())
