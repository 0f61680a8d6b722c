"""Repairing text at scale with Dask: fix_lines over the partitions of a dataframe column, and
fix_text over blocks of text files (split after a line feed, so every line is repaired whole
and the output is what the mojifix program writes for each file).

The calls build Dask graphs and run them on the client in use: a LocalCluster on one machine,
or a real scheduler, unchanged:

    from dask.distributed import Client
    import dask.dataframe as dd
    import mojifix.dask

    client = Client("tcp://scheduler:8786")          # or Client(LocalCluster())
    df = dd.read_parquet("names.parquet")
    df["name"] = mojifix.dask.fix_column(df["name"])  # lazy; df.to_parquet(...) runs it
    mojifix.dask.fix_files(["a.txt", "b.txt"], "repaired/")

The workers need the mojifix module installed, as every library a task calls.
"""

from __future__ import annotations

import os
from typing import Any, Iterable

import dask
import pandas

import mojifix

# Bytes of a file repaired by one task.
BLOCK_SIZE = 32 << 20


def fix_partition(part: pandas.Series, **options: Any) -> pandas.Series:
    """One partition of a column through fix_lines; values that are not str or bytes (None,
    NaN) are kept as they are."""
    values = part.tolist()
    texts = [i for i, v in enumerate(values) if isinstance(v, (str, bytes))]
    fixed = mojifix.fix_lines([values[i] for i in texts], **options)
    for i, v in zip(texts, fixed):
        values[i] = v
    return pandas.Series(values, index=part.index, name=part.name, dtype=object)


def fix_column(column: Any, **options: Any) -> Any:
    """A dask.dataframe Series of text repaired partition by partition (lazily), in order.
    options are fix_lines' (threads, encodings, exclude, fixes)."""
    return column.map_partitions(fix_partition, meta=(column.name, object), **options)


def _block_bounds(path: str, block_size: int) -> list[tuple[int, int]]:
    """Offsets that split a file into blocks of about block_size bytes, each after a LF."""
    size = os.path.getsize(path)
    cuts = [0]
    with open(path, "rb") as f:
        at = block_size
        while at < size:
            f.seek(at - 1)
            while True:
                chunk = f.read(1 << 16)
                if not chunk:
                    at = size
                    break
                lf = chunk.find(b"\n")
                if lf >= 0:
                    at = f.tell() - len(chunk) + lf + 1
                    break
            if at >= size:
                break
            cuts.append(at)
            at += block_size
    cuts.append(size)
    return list(zip(cuts[:-1], cuts[1:]))


def _fix_block(path: str, start: int, end: int, options: dict) -> bytes:
    with open(path, "rb") as f:
        f.seek(start)
        data = f.read(end - start)
    return mojifix.fix_text(data, **options)


def _write(out_path: str, blocks: list) -> str:
    with open(out_path, "wb") as f:
        for b in blocks:
            f.write(b)
    return out_path


def fix_files(paths: Iterable[str], out_dir: str, *, block_size: int = BLOCK_SIZE,
              **options: Any) -> list[str]:
    """Repairs each file into out_dir (same base name) on the Dask client in use, in blocks of
    about block_size bytes. Returns the paths written. options are fix_text's (encodings,
    exclude, fixes). out_dir must be reachable by the workers under the same name."""
    os.makedirs(out_dir, exist_ok=True)
    writes = []
    for path in paths:
        blocks = [dask.delayed(_fix_block, pure=True)(path, s, e, options)
                  for s, e in _block_bounds(path, block_size)]
        out_path = os.path.join(out_dir, os.path.basename(path))
        writes.append(dask.delayed(_write)(out_path, blocks))
    return list(dask.compute(*writes))
