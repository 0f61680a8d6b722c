"""The Python module mojifix: a setuptools build that lets the project's CMake build the
extension (-DMOJISIFT_PYTHON=ON) for the running interpreter.

    python3 -m venv --system-site-packages venv && venv/bin/pip install --no-build-isolation --no-index .
    pip wheel --no-build-isolation --no-deps .

The CMake tree is kept in build-py/setuptools, so a second build in the same clone is quick.
MOJIFIX_CMAKE_ARGS adds arguments to CMake's configuration (e.g. -DCMAKE_BUILD_TYPE=Debug).
"""

import os
import pathlib
import re
import shlex
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = pathlib.Path(__file__).parent.resolve()
BUILD_BASE = "build-py/setuptools"


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(mojisift VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        target = pathlib.Path(self.get_ext_fullpath(ext.name)).resolve()
        tree = ROOT / BUILD_BASE / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(tree),
            "-DMOJISIFT_PYTHON=ON", "-DMOJISIFT_TESTS=OFF", "-DCMAKE_BUILD_TYPE=Release",
            f"-DPython_EXECUTABLE={sys.executable}",
        ] + shlex.split(os.environ.get("MOJIFIX_CMAKE_ARGS", ""))
        subprocess.check_call(configure)
        jobs = str(os.cpu_count() or 1)
        subprocess.check_call(["cmake", "--build", str(tree), "--target", "_mojifix", "-j", jobs])
        built = sorted((tree / "python" / "mojifix").glob("_mojifix*.so"))
        if not built:
            raise RuntimeError(f"CMake built no _mojifix module in {tree}")
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copy2(built[0], target)


# setuptools' metadata goes beside the build, not into the source tree.
os.makedirs(ROOT / BUILD_BASE, exist_ok=True)

setup(
    name="mojifix",
    version=project_version(),
    description="Repairs mojibake with the engine of mojifix; searches encodings with mojisift's",
    license="MIT",
    python_requires=">=3.11",
    packages=["mojifix"],
    package_dir={"": "python"},
    package_data={"mojifix": ["py.typed", "*.pyi"]},
    ext_modules=[CMakeExtension("mojifix._mojifix")],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": BUILD_BASE}, "egg_info": {"egg_base": BUILD_BASE}},
    zip_safe=False,
)
