#!/usr/bin/env python3
"""A build record (filepeek-VERSION-SYSTEM.buildinfo, cmake/BuildInfo.cmake)
read as Debian's tools read a .buildinfo, with python3-debian's deb822:

  - it is one deb822 paragraph that the parser takes whole: written again
    from what it read, it is the same bytes, so no line of it is lost to a
    reader (a continuation line without its leading blank is);
  - its fields, in their order: Format, Source, Version and System (as its
    file name says), Commit (the source folder's HEAD), Source-Changes where
    the work tree differed, Source-Date-Epoch, Build-Settings,
    Installed-Build-Depends;
  - Build-Settings: exactly the settings of the table below, in its order,
    each with the value of the build that made the record (its
    CMakeCache.txt); and every setting cmake/BuildInfo.cmake writes is in
    the table, so that neither can drop one unseen;
  - Installed-Build-Depends: relations as deb822 parses them, each
    "package (= version)", sorted, once each, each version the one
    installed; and every Debian package that dpkg -S names for a file of
    the build's toolchain is there. The toolchain's files are found apart
    from cmake/BuildInfo.cmake: a small C++ program compiled and linked
    with the build's compiler as filepeek.exe or filepeek is linked, the
    compiler saying each program it runs (-v) and the linker each file it
    reads (--trace). dpkg -S may answer "libc6-dev:amd64": the package is
    libc6-dev.

Usage: check_record.py SOURCE SCRATCH RECORD BUILD [RECORD BUILD]...
  SOURCE   the source folder (cmake/BuildInfo.cmake is read)
  SCRATCH  a folder of the test's own
  RECORD   a build record; BUILD the build folder whose packaging made it
Exit status: 0 all held, 1 a fault (said), 77 python3-debian or dpkg
missing (with CI set: 1).
"""
import glob
import os
import re
import shutil
import subprocess
import sys


def skip_without(what, how):
    if os.environ.get("CI"):
        print(f"FAILED: {what} not found, and CI is set: CI must check the build records. "
              f"To install it: {how}")
        sys.exit(1)
    print(f"{what} not found: the build records are not checked. To get it: {how}")
    sys.exit(77)


try:
    from debian import deb822
except ImportError:
    # Debian's python3-debian is installed for Debian's own interpreter,
    # which another python3 first on PATH may not be.
    if os.path.exists("/usr/bin/python3") and \
            os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    skip_without("python3-debian (debian.deb822)", "apt-get install python3-debian")

FAULTS = []


def fault(message):
    FAULTS.append(message)
    print(f"FAILED: {message}")


# The settings a record holds, in its order, and for which builds: a build
# with no toolchain file names its compilers, one with a toolchain file
# names the file; <TYPE> is the build type's, where one is set.
SETTINGS = [
    ("FILEPEEK_PACKAGE_CONTACT", "all"),
    ("CMAKE_TOOLCHAIN_FILE", "cross"),
    ("CMAKE_C_COMPILER", "native"),
    ("CMAKE_CXX_COMPILER", "native"),
    ("CMAKE_BUILD_TYPE", "all"),
    ("CMAKE_C_FLAGS", "all"),
    ("CMAKE_C_FLAGS_<TYPE>", "typed"),
    ("CMAKE_CXX_FLAGS", "all"),
    ("CMAKE_CXX_FLAGS_<TYPE>", "typed"),
    ("CMAKE_EXE_LINKER_FLAGS", "all"),
    ("CMAKE_EXE_LINKER_FLAGS_<TYPE>", "typed"),
    ("FILEPEEK_ENGINE_LIBRARY", "all"),
    ("FILEPEEK_STANDARD_ENTRY", "all"),
    ("FILEPEEK_EXTENDED_ENTRY", "all"),
    ("FILEPEEK_HARDEN", "all"),
    ("FILEPEEK_SANITIZE", "all"),
    ("FILEPEEK_FUZZ", "all"),
]

FIELDS = ["Format", "Source", "Version", "System", "Commit", "Source-Changes",
          "Source-Date-Epoch", "Build-Settings", "Installed-Build-Depends"]


def settings_buildinfo_writes(source):
    """The setting names cmake/BuildInfo.cmake's filepeek_buildinfo_settings
    writes: its -DNAME= lines and the names of its foreach lists."""
    with open(os.path.join(source, "cmake", "BuildInfo.cmake"), encoding="utf-8") as module:
        text = module.read()
    body = re.search(r"function\(filepeek_buildinfo_settings .*?\nendfunction\(\)", text, re.S)
    if not body:
        fault("cmake/BuildInfo.cmake has no function filepeek_buildinfo_settings")
        return set()
    names = set(re.findall(r"-D([A-Z][A-Z0-9_]+)=", body.group(0)))
    for listed in re.findall(r"foreach\(_setting\s+([^)]*)\)", body.group(0)):
        names.update(n for n in listed.split() if re.fullmatch(r"[A-Z][A-Z0-9_]+", n))
    return names


def read_cache(build):
    cache = {}
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8", errors="replace") as lines:
        for line in lines:
            match = re.match(r"^([A-Za-z_][A-Za-z0-9_.+-]*):[A-Z]+=(.*)$", line.rstrip("\n"))
            if match:
                cache[match.group(1)] = match.group(2)
    return cache


def compilers(build):
    """The C++ and C compilers the build uses, as CMake found them (a
    toolchain file's are in no cache entry)."""
    found = []
    for language in ("CXX", "C"):
        for folder in sorted(glob.glob(os.path.join(build, "CMakeFiles", "*", ""))):
            path = os.path.join(folder, f"CMake{language}Compiler.cmake")
            if os.path.isfile(path):
                with open(path, encoding="utf-8") as module:
                    match = re.search(rf'^set\(CMAKE_{language}_COMPILER "([^"]*)"\)$',
                                      module.read(), re.M)
                if match:
                    found.append(match.group(1))
                    break
        else:
            found.append("")
    return found


def expected_settings(cache):
    """[(name, value)] as the record of the build of CACHE must hold them."""
    source = cache.get("CMAKE_HOME_DIRECTORY", "")
    toolchain = cache.get("CMAKE_TOOLCHAIN_FILE", "")
    build_type = cache.get("CMAKE_BUILD_TYPE", "").upper()
    wanted = []
    for name, which in SETTINGS:
        if which == "cross" and not toolchain or which == "native" and toolchain:
            continue
        if which == "typed":
            if not build_type:
                continue
            name = name.replace("<TYPE>", build_type)
        value = cache.get(name, "")
        if name == "CMAKE_TOOLCHAIN_FILE":
            real = os.path.realpath(os.path.join(source, value))
            relative = os.path.relpath(real, os.path.realpath(source))
            value = real if relative.startswith("..") else relative
        wanted.append((name, value))
    return wanted


def dpkg_packages(path):
    """The packages dpkg -S names for PATH, each with dpkg's answer (which
    may carry an architecture), as it knows the file: its target's (g++ is
    g++-12's link), else the path given's, each with /usr or without (a
    merged /usr); [] when no package holds it."""
    candidates = []
    for each in (os.path.realpath(path), os.path.normpath(path)):
        candidates.append(each)
        candidates.append(each[4:] if each.startswith("/usr/") else "/usr" + each)
    for candidate in candidates:
        said = subprocess.run(["dpkg-query", "-S", candidate], capture_output=True, text=True)
        if said.returncode != 0:
            continue
        for line in said.stdout.splitlines():
            if line.startswith("diversion by "):
                continue
            owners, _, _ = line.rpartition(": ")
            return [(owner.split(":")[0], owner) for owner in owners.split(", ")]
    return []


def toolchain_files(build, system, scratch):
    """The files the build's compilers are and the C++ compiler runs and
    links in, for a small program linked as filepeek's program is."""
    compiler, c_compiler = compilers(build)
    if not compiler:
        fault(f"{build}: no C++ compiler found in CMakeFiles/*/CMakeCXXCompiler.cmake")
        return []
    os.makedirs(scratch, exist_ok=True)
    program = os.path.join(scratch, "probe.cpp")
    with open(program, "w", encoding="utf-8") as out:
        out.write("#include <cstdio>\n#include <string>\n"
                  "int main(int, char** argv) { std::string s(argv[0]);"
                  " std::printf(\"%zu\\n\", s.size()); }\n")
    options = ["-O2", "-static-libstdc++", "-static-libgcc"]
    options += ["-fPIE", "-pie"] if system == "Linux" else ["-static"]
    env = dict(os.environ, TMPDIR=scratch, LC_ALL="C")
    ran = subprocess.run([compiler, "-v", *options, program, "-o", os.path.join(scratch, "probe"),
                          "-Wl,--trace"], capture_output=True, text=True, env=env, cwd=scratch)
    if ran.returncode != 0:
        fault(f"{compiler} cannot link a small program:\n{ran.stderr}")
        return []
    files = [compiler, c_compiler]
    for line in (ran.stdout + ran.stderr).splitlines():
        if line.startswith(" ") and line.strip():
            # A program the compiler runs: cc1plus, as, collect2.
            files.append(line.split()[0])
        for found in re.findall(r"^\(?(/[^ ()]+)\)?$|\((/[^()]+)\)", line):
            files.extend(f for f in found if f)
    # collect2 runs the linker without saying so.
    files.append("ld")
    resolved = []
    for name in files:
        if not name:
            continue
        if not os.path.isabs(name):
            asked = subprocess.run([compiler, f"-print-prog-name={name}"], capture_output=True,
                                   text=True).stdout.strip()
            name = asked if os.path.isabs(asked) else shutil.which(name) or ""
        real = os.path.realpath(name)
        if not name or real.startswith(os.path.realpath(scratch) + os.sep):
            continue
        if os.path.isfile(real) and name not in resolved:
            resolved.append(name)
    return resolved


def check(source, scratch, record, build):
    print(f"{record}:")
    name = os.path.basename(record)
    named = re.fullmatch(r"filepeek-([0-9]+\.[0-9]+\.[0-9]+)-([A-Za-z0-9_]+)\.buildinfo", name)
    if not named:
        fault(f"{name} is not named filepeek-VERSION-SYSTEM.buildinfo")
        return
    version, system = named.groups()
    with open(record, encoding="utf-8") as text_file:
        text = text_file.read()

    # deb822, read whole.
    paragraphs = list(deb822.Deb822.iter_paragraphs(text.splitlines(True), use_apt_pkg=False))
    if len(paragraphs) != 1:
        fault(f"{name}: {len(paragraphs)} deb822 paragraphs, not one")
        return
    paragraph = paragraphs[0]
    again = paragraph.dump()
    if again != text:
        lost = [line for line in text.splitlines() if line not in again.splitlines()]
        fault(f"{name}: not deb822 as written: a deb822 reader loses these lines: {lost}")
    cache = read_cache(build)
    # The commit where the source folder is a git work tree's top.
    source_folder = cache.get("CMAKE_HOME_DIRECTORY", "")
    commit = ""
    if shutil.which("git"):
        top = subprocess.run(["git", "-C", source_folder, "rev-parse", "--show-toplevel"],
                             capture_output=True, text=True).stdout.strip()
        if top and os.path.realpath(top) == os.path.realpath(source_folder):
            commit = subprocess.run(["git", "-C", source_folder, "rev-parse", "HEAD"],
                                    capture_output=True, text=True).stdout.strip()
    required = [f for f in FIELDS if f != "Source-Changes" and (commit or f != "Commit")]
    fields = list(paragraph.keys())
    order = [f for f in FIELDS if f in fields]
    if fields != order or any(f not in fields for f in required):
        fault(f"{name}: fields {fields}, not {required} (and Source-Changes after Commit "
              f"where the work tree differed), in that order")
    for field, wanted in [("Format", "1.0"), ("Source", "filepeek"), ("Version", version),
                          ("System", system)]:
        if paragraph.get(field) != wanted:
            fault(f"{name}: {field} is {paragraph.get(field)!r}, not {wanted!r}")
    if commit and paragraph.get("Commit") != commit:
        fault(f"{name}: Commit is {paragraph.get('Commit')!r}, not the source's HEAD {commit}")
    if not re.fullmatch(r"[0-9]+", paragraph.get("Source-Date-Epoch", "")):
        fault(f"{name}: Source-Date-Epoch is {paragraph.get('Source-Date-Epoch')!r}")

    # Build-Settings: the table's, with the build's values.
    lines = paragraph.get("Build-Settings", "").split("\n")
    if lines[0] != "":
        fault(f"{name}: Build-Settings begins on its own line: {lines[0]!r}")
    got = []
    for line in lines[1:]:
        match = re.fullmatch(r" -D([A-Za-z_][A-Za-z0-9_]*)=(.*)", line)
        if not match:
            fault(f"{name}: Build-Settings line {line!r} is not \" -DNAME=VALUE\"")
            continue
        got.append((match.group(1), match.group(2)))
    wanted = expected_settings(cache)
    got_names = [n for n, _ in got]
    for setting, value in wanted:
        if setting not in got_names:
            fault(f"{name}: Build-Settings lacks {setting} (the build has \"{value}\")")
        elif dict(got)[setting] != value:
            fault(f"{name}: Build-Settings has {setting}=\"{dict(got)[setting]}\", "
                  f"the build \"{value}\"")
    extra = [n for n in got_names if n not in dict(wanted)]
    if extra:
        fault(f"{name}: Build-Settings holds {extra}, which the table does not know")
    if [n for n in got_names if n in dict(wanted)] != [n for n, _ in wanted if n in got_names]:
        fault(f"{name}: Build-Settings in the order {got_names}, not the table's")
    if len(set(got_names)) != len(got_names):
        fault(f"{name}: a setting given twice in {got_names}")
    print(f"  Build-Settings: {len(got)} settings, each the build's value")

    # Installed-Build-Depends: relations, each installed as recorded.
    raw = paragraph.get("Installed-Build-Depends", "")
    body = [line for line in raw.split("\n") if line != ""]
    for number, line in enumerate(body):
        ending = "," if number < len(body) - 1 else ""
        if not re.fullmatch(r" [a-z0-9][a-z0-9+.-]+ \(= [^ ()]+\)" + ending, line):
            fault(f"{name}: Installed-Build-Depends line {line!r} is not \" package (= version)"
                  f"{ending}\"")
    relations = deb822.PkgRelation.parse_relations(raw)
    recorded = {}
    for alternatives in relations:
        relation = alternatives[0]
        if len(alternatives) != 1 or not relation.get("version") or \
                relation["version"][0] != "=" or relation.get("arch"):
            fault(f"{name}: Installed-Build-Depends holds {alternatives}, not one package (= version)")
            continue
        recorded[relation["name"]] = relation["version"][1]
    names = [alternatives[0]["name"] for alternatives in relations]
    if names != sorted(set(names)):
        fault(f"{name}: Installed-Build-Depends not sorted, once each: {names}")
    # A name without an architecture is the machine's own architecture's
    # package or one for all, as in Debian's .buildinfo; another
    # architecture's may be installed beside it (libc6:i386, for Wine).
    native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                            text=True).stdout.strip()
    for package, recorded_version in recorded.items():
        listed = subprocess.run(["dpkg-query", "-W", "-f", "${Architecture} ${Version}\n",
                                 package], capture_output=True, text=True).stdout.split("\n")
        installed = [line.split(" ", 1)[1] for line in listed if " " in line and
                     (":" in package or line.split(" ")[0] in (native, "all"))]
        if installed != [recorded_version]:
            fault(f"{name}: records {package} (= {recorded_version}), installed here for "
                  f"{native} or all: {installed or 'none'}")

    # Every Debian package of the toolchain's files.
    files = toolchain_files(build, system, os.path.join(scratch, system))
    if not files:
        fault(f"{name}: no file of the toolchain found")
    qualified = set()
    lacking = {}  # package: (dpkg's answer, [the toolchain's files it holds])
    for path in files:
        owners = dpkg_packages(path)
        if not owners:
            fault(f"{name}: the toolchain's {path} belongs to no Debian package: a rebuild "
                  f"cannot be told which one made the bytes")
        for package, answer in owners:
            written = package
            if answer != package:
                qualified.add(answer)
                if answer.split(":")[1] != native:
                    written = answer
            if written not in recorded:
                lacking.setdefault(written, (answer, []))[1].append(os.path.normpath(path))
                continue
            version = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", answer],
                                     capture_output=True, text=True).stdout
            if recorded[written] != version:
                fault(f"{name}: records {written} (= {recorded[written]}), dpkg says {answer} "
                      f"is {version}")
    for package, (answer, paths) in sorted(lacking.items()):
        fault(f"{name}: Installed-Build-Depends lacks {package} (dpkg -S: {answer}), which "
              f"holds the toolchain's {', '.join(paths)}")
    print(f"  Installed-Build-Depends: {len(recorded)} packages, among them every package of "
          f"the toolchain's {len(files)} files"
          + (f" (dpkg -S answered {', '.join(sorted(qualified))})" if qualified else ""))


def main(argv):
    if len(argv) < 5 or len(argv) % 2 == 0:
        print(__doc__, file=sys.stderr)
        return 2
    source, scratch = argv[1], argv[2]
    if not shutil.which("dpkg-query"):
        skip_without("dpkg-query", "a Debian system (dpkg)")
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    # The table against what cmake/BuildInfo.cmake writes: a setting it
    # adds is one the table must know.
    known = {n.replace("_<TYPE>", "") for n, _ in SETTINGS}
    for setting in sorted(settings_buildinfo_writes(source) - known):
        fault(f"cmake/BuildInfo.cmake writes {setting}, which this test's table does not know")
    for record, build in zip(argv[3::2], argv[4::2]):
        if not os.path.isfile(record):
            fault(f"no record {record}")
            continue
        check(source, scratch, record, build)
    if FAULTS:
        return 1
    print("every record is deb822, names every setting of its build and every package of its "
          "toolchain")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
