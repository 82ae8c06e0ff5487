"""Errors carry the library's message text, in the language the locale asks for."""
from __future__ import annotations

import pytest

from conftest import resource_messages
from vxpadlib import Library, Status, VXPadError, error_text

LOCALE_VARIABLES = ("LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG")


@pytest.fixture
def locale(monkeypatch: pytest.MonkeyPatch):  # type: ignore[no-untyped-def]
    for name in LOCALE_VARIABLES:
        monkeypatch.delenv(name, raising=False)

    def use(variable: str, value: str) -> None:
        monkeypatch.setenv(variable, value)
    return use


@pytest.mark.parametrize("variable, value, language", [
    ("LANG", "de_DE.UTF-8", "de"),
    ("LC_ALL", "fr_FR.UTF-8", "fr"),
    ("LANGUAGE", "it:de", "it"),
    ("LANG", "C.UTF-8", "en"),
])
def test_error_raised_in_the_locale_language(lib: Library, locale, variable: str, value: str,  # type: ignore[no-untyped-def]
                                             language: str) -> None:
    locale(variable, value)
    lib.count()
    with pytest.raises(VXPadError) as caught:
        lib.open(5)  # no such pad
    expected = resource_messages(language)[-8]
    assert caught.value.code == -8 and caught.value.status is Status.NO_SUCH_DEVICE
    assert caught.value.message == expected
    assert str(caught.value) == f"VXDeviceOpen: {expected} (-8)"


def test_german_and_english_texts_differ_for_the_same_error(lib: Library, locale) -> None:  # type: ignore[no-untyped-def]
    lib.count()
    texts = {}
    for value in ("de_AT.UTF-8", "en_GB.UTF-8"):
        locale("LC_MESSAGES", value)
        with pytest.raises(VXPadError) as caught:
            lib.pad_info(3)
        texts[value] = caught.value.message
    assert texts["de_AT.UTF-8"] == resource_messages("de")[-8]
    assert texts["en_GB.UTF-8"] == resource_messages("en")[-8]
    assert texts["de_AT.UTF-8"] != texts["en_GB.UTF-8"]


def test_error_text_without_a_pad(locale) -> None:  # type: ignore[no-untyped-def]
    locale("LANG", "fr_FR")
    with Library():
        assert error_text(-22) == resource_messages("fr")[-22]


def test_a_pad_call_without_an_open_pad_raises(lib: Library, locale) -> None:  # type: ignore[no-untyped-def]
    lib.count()
    pad = lib.open(0)
    lib._lib.VXDeviceClose(0)  # closed behind the object's back
    with pytest.raises(VXPadError) as caught:
        pad.display.erase()
    assert caught.value.code in (-5, -22)
    assert caught.value.message == resource_messages("en")[caught.value.code]
