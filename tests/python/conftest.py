"""Shared pieces of the module's tests: the programs to compare with, and running them."""
import os
import pathlib
import shutil
import subprocess
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(pathlib.Path(__file__).parent))


def program(name):
    """The built program: $MOJIFIX_BIN_DIR/name, build/name, or on PATH."""
    for d in (os.environ.get("MOJIFIX_BIN_DIR"), str(ROOT / "build")):
        if d and (pathlib.Path(d) / name).is_file():
            return str(pathlib.Path(d) / name)
    found = shutil.which(name)
    if found is None:
        pytest.skip(f"{name} is not built")
    return found


def run(name, args, data=b""):
    """The program's standard output for the arguments and standard input."""
    p = subprocess.run([program(name)] + list(args), input=data, capture_output=True, timeout=300)
    assert p.returncode in (0, 1), p.stderr.decode(errors="replace")
    return p.stdout


@pytest.fixture
def mojifix_cli():
    return lambda args, data=b"": run("mojifix", args, data)


@pytest.fixture
def mojisift_cli():
    return lambda args, data=b"": run("mojisift", args, data)
