"""The types of tessaly's results.

Each result holds the values that the command line's --json gives for the
same call, under its keys; its attributes are those keys in snake_case
(psnr, pixels_differing, max_change_r, bit_error_rate), and as_dict() gives
the keys and values themselves, so that a list of results is a table:

    pandas.DataFrame([row.as_dict() for row in tessaly.attack(source, mark)])

r["psnr"] reads a value by its key as well.
"""

import re

_CAMEL = re.compile(r"(?<=[a-z0-9])([A-Z])")


def _snake(key):
    return _CAMEL.sub(r"_\1", key).lower()


class Result:
    """A result of tessaly: attributes in snake_case, as_dict() with the command line's JSON keys."""

    __slots__ = ("_values", "_extra")

    def __init__(self, values, **extra):
        object.__setattr__(self, "_values", values)
        object.__setattr__(self, "_extra", extra)

    def __getattr__(self, name):
        extra = object.__getattribute__(self, "_extra")
        if name in extra:
            return extra[name]
        for key, value in object.__getattribute__(self, "_values").items():
            if _snake(key) == name:
                return value
        raise AttributeError(f"{type(self).__name__!r} object has no attribute {name!r}")

    def __setattr__(self, name, value):
        raise AttributeError(f"{type(self).__name__!r} object is read-only")

    def __getitem__(self, key):
        return self._values[key]

    def __dir__(self):
        return sorted(set(object.__dir__(self)) | {_snake(k) for k in self._values} | set(self._extra))

    def as_dict(self):
        """The command line's JSON object for this result: its keys, its values (a new dict)."""
        return dict(self._values)

    def __eq__(self, other):
        return type(self) is type(other) and self._values == other._values

    __hash__ = None

    def __repr__(self):
        shown = ", ".join(f"{_snake(k)}={v!r}" for k, v in self._values.items() if not isinstance(v, (list, dict)))
        return f"{type(self).__name__}({shown})"

    def __reduce__(self):
        return (_rebuild, (type(self), self._values, self._extra))


def _rebuild(kind, values, extra):
    return kind(values, **extra)


class Comparison(Result):
    """compare(a, b): as tessaly-cli compare --json."""

    __slots__ = ()


class PictureInfo(Result):
    """info(path): as tessaly-cli info --json."""

    __slots__ = ()


class Analysis(Result):
    """analyze(picture): as tessaly-cli analyze --json."""

    __slots__ = ()


class Wholeness(Result):
    """verify(source, marked): as tessaly-cli verify --json, and tamper_map, the map as an array."""

    __slots__ = ()


class AttackRow(Result):
    """One attacked picture of attack(...): a row of tessaly-cli attack --json's "attacks"."""

    __slots__ = ()


class RobustReading(Result):
    """robust_read(picture): as tessaly-cli robust-read --json."""

    __slots__ = ()


class SealCheck(Result):
    """seal_check(picture): as tessaly-cli seal-check --json, map (bool array) and restored (array)."""

    __slots__ = ()


class BatchRow(Result):
    """One picture of tessaly.batch: the JSON line tessaly-cli batch writes for it."""

    __slots__ = ()
