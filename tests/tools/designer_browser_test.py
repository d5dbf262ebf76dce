#!/usr/bin/python3
"""The designer page in a real browser: headless Chromium driven by Selenium.

Starts `rxc designer`, opens its page, creates a RegularExpression from the
palette, types an expression and a text and checks the highlighted matches and
the events, ticks Basic and checks the set the writer made, saves the form and
compares it with what `rxc form --save-form` writes for the same properties,
and opens a form file. With --screenshot PATH it also saves a picture of the
page. Exits 77 (skipped) when Chromium, its driver or Selenium is missing.
"""

import argparse
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:  # reported in main()
    webdriver = None

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
TIMEOUT = 15  # seconds for any one thing the page must show

EXPRESSION = r"(\w+)@(\w+)"
TEXT = "mail bob@example and ann@test\nnext line: cy@host"
DEFAULT_SYNTAX = ["EscapeInCharacterSets", "CharacterClasses", "Intervals", "BackReferences",
                  "NoLocaleSpecificCollation", "Normal"]
BASIC_SET = ("[CharacterClasses, Intervals, LimitedOperations, BracesNotOperators, "
             "ParenthesesNotOperators, BackReferences, Basic]")

ARGS = None


class Designer:
    """`rxc designer` on a free port, stopped with SIGTERM."""

    def __init__(self, rxc):
        self.process = subprocess.Popen([rxc, "designer", "--port", "0"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if "http://127.0.0.1:" not in line:
            self.process.kill()
            raise RuntimeError("rxc designer did not start: " + line + self.process.stderr.read())
        self.address = line.split("serving ", 1)[1].split()[0]

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None


def make_browser(profile, downloads):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic",
                 "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage",
                 "--window-size=1400,1400", "--user-data-dir=" + profile]:
        options.add_argument(flag)
    options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                              "download.prompt_for_download": False})
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    browser = webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)
    browser.execute_cdp_cmd("Page.setDownloadBehavior",
                            {"behavior": "allow", "downloadPath": downloads})
    return browser


class DesignerPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="designer-browser-")
        cls.downloads = os.path.join(cls.scratch, "downloads")
        os.mkdir(cls.downloads)
        cls.designer = Designer(ARGS.rxc)
        try:
            cls.browser = make_browser(os.path.join(cls.scratch, "profile"), cls.downloads)
            cls.browser.get(cls.designer.address)
        except Exception:
            cls.designer.stop()  # tearDownClass does not run after a failed set-up
            raise

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.exit_status = cls.designer.stop()
        shutil.rmtree(cls.scratch, ignore_errors=True)

    # --- helpers

    def wait_for(self, what, condition):
        try:
            return WebDriverWait(self.browser, TIMEOUT).until(lambda b: condition())
        except TimeoutException:
            self.fail("the page did not show " + what + "; message: " + self.text_of("message"))

    def settle(self):
        """Waits until the page has no request or typing pause pending."""
        self.wait_for("an idle page",
                      lambda: self.browser.find_element(By.TAG_NAME, "body")
                      .get_attribute("data-pending") == "0")

    def text_of(self, element_id):
        return self.browser.find_element(By.ID, element_id).text

    def field(self, name):
        return self.browser.find_element(By.CSS_SELECTOR, '#properties [name="%s"]' % name)

    def set_summary(self, name):
        return self.browser.find_element(
            By.CSS_SELECTOR, '#properties tr[data-property="%s"] summary' % name).text

    def marks(self):
        return [(m.text, "search" in m.get_attribute("class").split())
                for m in self.browser.find_elements(By.CSS_SELECTOR, "#preview mark")]

    def create(self, class_name):
        self.browser.find_element(By.CSS_SELECTOR, '.tool[data-class="%s"]' % class_name).click()
        self.wait_for(class_name + " in the inspector",
                      lambda: self.text_of("selected").endswith(": " + class_name))
        self.settle()

    # --- the walk through the page, in order

    def test_1_palette_shows_both_classes_with_their_images(self):
        self.wait_for("the palette", lambda: len(
            self.browser.find_elements(By.CSS_SELECTOR, ".tool img")) == 2)
        self.assertEqual(self.text_of("palette-tabs"), "RegExp")
        for image in self.browser.find_elements(By.CSS_SELECTOR, ".tool img"):
            self.wait_for("a decoded palette image",
                          lambda: self.browser.execute_script(
                              "return arguments[0].complete && arguments[0].naturalWidth",
                              image) == 24)

    def test_2_typing_highlights_the_matches_and_lists_the_events(self):
        self.create("RegularExpression")
        self.assertEqual(self.field("Name").get_attribute("value"), "RegularExpression1")
        self.field("Expression").send_keys(EXPRESSION)
        self.browser.find_element(By.ID, "subject").send_keys(TEXT)
        self.settle()
        self.wait_for("three marked matches", lambda: self.marks() == [
            ("bob@example", True), ("ann@test", False), ("cy@host", False)])
        rows = self.browser.find_elements(By.CSS_SELECTOR, "#events tbody tr")
        cells = [[c.text for c in r.find_elements(By.TAG_NAME, "td")] for r in rows]
        self.assertEqual([(c[0], c[3], c[4]) for c in cells], [
            ("OnSearching", "1", "0"), ("OnGrepping", "1", "0"), ("OnGrepping", "1", "0"),
            ("OnGrepping", "2", "30")])
        self.assertIn('[1]$1"cy"', cells[3][2].replace(" ", ""))
        self.assertIn("Expression compiles: 2 marked sub-expressions", self.text_of(
            "expression-status"))

    def test_3_format_merge_and_the_expression_error(self):
        self.field("FormatString").send_keys("$2:$1;")
        self.settle()
        self.wait_for("Format's text", lambda: self.text_of("format") == "example:bob;")
        self.wait_for("Merge's text", lambda: self.text_of("merge") == "example:bob;test:ann;host:cy;")
        self.field("MergeCopy").click()
        self.settle()
        self.wait_for("Merge with the text copied",
                      lambda: self.text_of("merge").startswith("mail example:bob; and"))
        self.field("Expression").send_keys("(")
        self.settle()
        self.wait_for("the expression error", lambda: "Expression error" in self.text_of(
            "expression-status"))
        self.assertRegex(self.text_of("expression-status"), r"\(at offset \d+\)\n.*\n *\^")
        self.assertEqual(self.marks(), [])
        self.field("Expression").send_keys(Keys.BACKSPACE)  # back to one that compiles
        self.settle()
        self.wait_for("the matches again", lambda: len(self.marks()) == 3)

    def test_4_ticking_basic_shows_the_set_the_writer_made(self):
        self.browser.find_element(
            By.CSS_SELECTOR, '#properties tr[data-property="ExpressionOptions"] summary').click()
        if ARGS.screenshot:  # the page with matches, events and an unfolded set
            self.browser.save_screenshot(ARGS.screenshot)
        self.field("ExpressionOptions.Basic").click()
        self.settle()
        self.wait_for("the Basic set", lambda: self.set_summary("ExpressionOptions") == BASIC_SET)
        ticked = {e: self.field("ExpressionOptions." + e).is_selected()
                  for e in ["Basic", "LimitedOperations", "Normal", "EscapeInCharacterSets",
                            "NoLocaleSpecificCollation", "Extended"]}
        self.assertEqual(ticked, {"Basic": True, "LimitedOperations": True, "Normal": False,
                                  "EscapeInCharacterSets": False,
                                  "NoLocaleSpecificCollation": False, "Extended": False})

    def test_5_saved_form_is_what_rxc_saves_for_the_same_properties(self):
        self.field("MergeCopy").click()  # off again: rxc below leaves it out
        self.settle()
        self.browser.find_element(By.ID, "save").click()
        saved = pathlib.Path(self.downloads, "RegularExpression1.form")
        self.wait_for("the downloaded form", lambda: saved.exists() and saved.stat().st_size > 0)
        time.sleep(0.2)  # Chromium renames the finished download into place
        named = pathlib.Path(self.scratch, "named.form")
        named.write_text("object RegularExpression1: RegularExpression\nend\n")
        expected = pathlib.Path(self.scratch, "expected.form")
        run = subprocess.run([ARGS.rxc, "form", "--form", str(named), "-e", EXPRESSION,
                              "--syntax", ",".join(DEFAULT_SYNTAX + ["Basic"]),
                              "--format", "$2:$1;", "-t", TEXT, "--save-form", str(expected)],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(saved.read_bytes(), expected.read_bytes())

    def test_6_opening_a_form_file_makes_its_component(self):
        form = pathlib.Path(self.scratch, "open.form")
        form.write_bytes(b"object Finder: RegularExpressionInterface\n"
                         b"  ExpressionOptions = [CharacterClasses, Intervals, BackReferences, "
                         b"Extended]\n  Expression = '[0-9]+'\nend\n")
        self.browser.find_element(By.ID, "open").send_keys(str(form))
        self.wait_for("the opened form",
                      lambda: self.text_of("selected") == "Finder: RegularExpressionInterface")
        self.settle()
        names = [r.get_attribute("data-property")
                 for r in self.browser.find_elements(By.CSS_SELECTOR, "#properties tr")]
        self.assertEqual(names, ["Name", "Tag", "ExpressionOptions", "Expression"])
        self.assertEqual(self.field("Expression").get_attribute("value"), "[0-9]+")
        self.assertFalse(self.browser.find_element(By.ID, "workbench").is_displayed())
        self.assertIn("compiles", self.text_of("interface-status"))

    def test_7_the_page_logged_no_errors(self):
        severe = [e for e in self.browser.get_log("browser") if e["level"] == "SEVERE"]
        self.assertEqual(severe, [])


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--rxc", required=True)
    parser.add_argument("--screenshot")
    ARGS, rest = parser.parse_known_args()
    missing = [p for p in (CHROMIUM, CHROMEDRIVER) if not os.path.exists(p)]
    if webdriver is None or missing:
        print("skipped: needs chromium, chromium-driver and python3-selenium "
              "(make test installs them)", missing)
        return 77
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    if not program.result.wasSuccessful():
        return 1
    if DesignerPage.exit_status != 0:
        print("rxc designer did not stop cleanly on SIGTERM: status", DesignerPage.exit_status)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
