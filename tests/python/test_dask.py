"""The Dask recipe on a LocalCluster of two worker processes: a column and a set of files
repaired over partitions give what one process gives, in order."""
import pytest

import mojifix
from mixed_lines import mixed_file, text_lines

dd = pytest.importorskip("dask.dataframe")
distributed = pytest.importorskip("dask.distributed")
pandas = pytest.importorskip("pandas")
import mojifix.dask  # noqa: E402  (after the skips: it needs dask and pandas)


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None)
    with distributed.Client(cluster) as c:
        yield c
    cluster.close()


def test_column_equals_one_process(client):
    lines = text_lines(200_000, garbled=0.05, seed=11)
    lines[5] = None  # missing values pass through
    df = dd.from_pandas(pandas.DataFrame({"name": lines}), npartitions=8)
    df["name"] = mojifix.dask.fix_column(df["name"])
    got = df["name"].compute().tolist()
    texts = [x for x in lines if x is not None]
    expected = mojifix.fix_lines(texts)
    expected.insert(5, None)
    assert got == expected
    assert sum(a != b for a, b in zip(got, lines)) > 1000  # the garbled ones were repaired


def test_files_equal_one_process(client, tmp_path):
    paths = []
    for i in range(4):
        p = tmp_path / f"part{i}.txt"
        p.write_bytes(mixed_file(25_000, seed=20 + i))
        paths.append(str(p))
    written = mojifix.dask.fix_files(paths, str(tmp_path / "out"), block_size=200_000)
    assert written == [str(tmp_path / "out" / f"part{i}.txt") for i in range(4)]
    for src, dst in zip(paths, written):
        data = open(src, "rb").read()
        assert open(dst, "rb").read() == mojifix.fix_text(data)


@pytest.mark.parametrize("size", [1, 7, 64, 1 << 20])
def test_block_bounds_cut_after_line_feeds(tmp_path, size):
    p = tmp_path / "f.txt"
    data = mixed_file(300, seed=5)
    p.write_bytes(data)
    bounds = mojifix.dask._block_bounds(str(p), size)
    assert bounds[0][0] == 0 and bounds[-1][1] == len(data)
    assert all(a[1] == b[0] for a, b in zip(bounds, bounds[1:]))
    assert all(data[e - 1:e] == b"\n" for _, e in bounds[:-1])
