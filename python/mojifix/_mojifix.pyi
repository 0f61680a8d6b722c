# Types of the extension module; the package (__init__.py) wraps the underscored calls.
from typing import Iterable, Optional, Sequence, TypeVar, Union

_Text = TypeVar("_Text", str, bytes)
_Names = Union[None, str, Iterable[str]]
_Fixes = Union[str, Iterable[str]]

__version__: str

def fix_text(text: _Text, *, encodings: _Names = None, exclude: _Names = None,
             fixes: _Fixes = ()) -> _Text:
    """Repairs a text of one line or many (line ends kept): exactly what the mojifix program
    writes for the same input and options. str in, str out; bytes in, bytes out."""

def fix_lines(lines: Iterable[_Text], *, threads: int = 0, encodings: _Names = None,
              exclude: _Names = None, fixes: _Fixes = ()) -> list[_Text]:
    """fix_text of every item, in order, on `threads` threads (0: one per processor) with the
    GIL released."""

def _candidates(text: Union[str, bytes], top: int, encodings: _Names,
                exclude: _Names) -> list[tuple[Union[str, bytes], list[tuple[str, str]], float, str]]: ...
def _detect(data: bytes, encodings: _Names,
            exclude: _Names) -> list[tuple[str, Optional[float], Optional[float], str, Optional[str]]]: ...
def _decode(data: bytes, encoding: str, encodings: _Names, exclude: _Names) -> str: ...
def _search(text: Union[str, bytes], mode: str, encodings: _Names, exclude: _Names,
            strategies: Optional[Sequence[str]],
            depth: int) -> list[tuple[str, str, Optional[str], Optional[str], bytes, bool]]: ...
def _encodings() -> list[tuple[str, list[str], str]]: ...
