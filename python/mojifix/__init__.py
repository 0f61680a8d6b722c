"""mojifix: repairs mojibake (text garbled by a wrong conversion) with the engine of the
mojifix program, and searches a text's conversions with mojisift's exhaustive search.

    >>> import mojifix
    >>> mojifix.fix_text("cafÃ©")
    'café'

Every call gives what the programs give for the same input and options: the module and the
programs run the same library code.
"""

from __future__ import annotations

from typing import Iterable, NamedTuple, Optional, Sequence, Union

from . import _mojifix
from ._mojifix import fix_lines, fix_text

__version__ = _mojifix.__version__

__all__ = [
    "Encoding", "Guess", "Repair", "Result", "candidates", "decode", "detect", "encodings",
    "explain", "fix_lines", "fix_text", "search",
]

Names = Union[None, str, Iterable[str]]


class Repair(NamedTuple):
    """One reading of a line: its text, the steps that undo the garbling, and its cost."""

    output: Union[str, bytes]
    steps: list[tuple[str, str]]  # (operation, encoding): ("encode", "Windows-1252")
    cost: float  # lower is likelier
    explanation: str  # what happened to the line, as a short English sentence


class Guess(NamedTuple):
    """A reading of whole data: the decision (kind is not "candidate"), or one of the engine's
    ranked candidates for its lines that are not UTF-8."""

    encoding: str
    confidence: Optional[float]  # 0 to 1, for the decision
    cost: Optional[float]  # per 100 characters, for a candidate
    kind: str  # "ascii", "utf-8", "unicode", "legacy", "mixed" or "candidate"
    legacy: Optional[str] = None  # the page of the lines that are not UTF-8 (legacy, mixed)


class Result(NamedTuple):
    """One record of mojisift's search."""

    operation: str  # "decode", "encode", "transcode" or "transcode2"
    encoding: str
    target: Optional[str]
    strategy: Optional[str]  # None for a clean strict conversion
    output: bytes
    errors: bool


class Encoding(NamedTuple):
    """An encoding of the registry."""

    name: str
    aliases: list[str]
    kind: str  # "single-byte", "unicode" or "multi-byte"


def candidates(text: Union[str, bytes], top: int = 10, *, encodings: Names = None,
               exclude: Names = None) -> list[Repair]:
    """The engine's readings of one line, best first, at most `top` (1 to 1000); the first is
    the one fix_text writes. The line itself is among them (with no steps)."""
    return [Repair(*r) for r in _mojifix._candidates(text, top, encodings, exclude)]


def explain(text: Union[str, bytes], *, encodings: Names = None, exclude: Names = None) -> Repair:
    """The chosen reading of one line, with its steps, cost and explanation."""
    return Repair(*_mojifix._candidates(text, 1, encodings, exclude)[0])


def detect(data: bytes, *, encodings: Names = None, exclude: Names = None) -> list[Guess]:
    """The encoding of whole data as `mojifix --detect` decides it: the decision first, then the
    engine's candidates for the lines that are not UTF-8. Empty for empty or binary data and
    for data no enabled encoding reads."""
    return [Guess(*g) for g in _mojifix._detect(data, encodings, exclude)]


def decode(data: bytes, encoding: str = "auto", *, encodings: Names = None,
           exclude: Names = None) -> str:
    """Whole data as text, as `mojifix --from ENCODING` converts it ("auto": the decided
    encoding; a mixed file line by line). Raises ValueError for data that is not text."""
    return _mojifix._decode(data, encoding, encodings, exclude)


def search(text: Union[str, bytes], mode: str = "both", encodings: Names = None,
           strategies: Optional[Sequence[str]] = None, *, exclude: Names = None,
           depth: int = 1) -> list[Result]:
    """mojisift's search of one input: the records `mojisift -F json -m MODE` writes, in its
    order. strategies= keeps the records of those strategies and the clean strict ones."""
    return [Result(*r) for r in _mojifix._search(text, mode, encodings, exclude, strategies, depth)]


def encodings() -> list[Encoding]:
    """Every encoding the programs know, in their listing order."""
    return [Encoding(*e) for e in _mojifix._encodings()]
