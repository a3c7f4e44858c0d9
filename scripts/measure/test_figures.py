"""Checks of the figures on small hand-made cases: cd scripts && python3 -m unittest measure.test_figures"""

import math
import os
import tempfile
import unittest

from . import audio, figures
from .lines import STYLES, make_line, sounding_spans


class GapsAndStrayStarts(unittest.TestCase):
    # two notes: 1.00-1.20 s, then a rest, then 2.00-2.50 s; the file ends at 3 s
    truth = [(1.0, 40, "after rest"), (2.0, 43, "after rest")]
    spans = [(0.99, 1.2), (1.99, 2.5)]

    def test_gaps_run_from_30_ms_after_a_note_off_to_20_ms_before_the_next_start(self):
        gaps = figures.gaps(self.truth, self.spans, 3.0)
        expected = [(0.0, 0.97), (1.23, 1.97), (2.53, 3.0)]
        self.assertEqual(len(gaps), len(expected))
        for (a, b), (ea, eb) in zip(gaps, expected):
            self.assertAlmostEqual(a, ea)
            self.assertAlmostEqual(b, eb)

    def test_a_short_note_keeps_its_first_100_ms_out_of_the_gap(self):
        gaps = figures.gaps([(1.0, 40, "after rest")], [(0.99, 1.03)], 2.0)
        self.assertAlmostEqual(gaps[1][0], 1.1)

    def test_where_a_part_start_counts_as_in_a_gap_or_at_a_note_end(self):
        gaps = figures.gaps(self.truth, self.spans, 3.0)
        cases = [  # start (s), in a gap, at a note end
            (1.000, False, False),  # at a true start
            (1.150, False, False),  # inside the first note
            (1.205, False, True),  # at the release of the first note
            (1.225, False, True),  # 25 ms after the note-off: not yet a gap
            (1.300, True, False),  # in the rest
            (1.985, False, False),  # 15 ms before a true start
            (2.495, False, True),  # 5 ms before the second note-off, 495 ms into the note
            (2.700, True, False),  # after the last note
        ]
        for start, in_gap, at_end in cases:
            with self.subTest(start=start):
                self.assertEqual(figures.in_any(start, gaps), in_gap)
                self.assertEqual(figures.at_note_ends([start], self.truth, self.spans), int(at_end))


class StartScores(unittest.TestCase):
    def test_each_true_start_takes_one_found_start_within_the_tolerance(self):
        truth = [1.0, 1.1, 2.0]
        found = [1.005, 1.03, 1.13, 2.04]  # 1.03 is a second start for the first note
        counts = figures.start_counts(truth, found)
        self.assertEqual((counts["true"], counts["found"], counts[0.02], counts[0.05]), (3, 4, 1, 3))
        self.assertAlmostEqual(figures.f_measure(3, 3, 4), 2 * 0.75 / 1.75)

    def test_part_starts_that_follow_a_shift_within_1_ms(self):
        parts = [(1000, False), (5000, False), (9000, True)]
        shifted = [(1000 + 83 + 40, False), (5000 + 83 + 60, False), (9000 + 83, True)]
        self.assertEqual(figures.moved_with_shift(parts, shifted, 83), 2)

    def test_recall_by_case(self):
        truth = [(1.0, 40, "after rest"), (1.2, 40, "same key"), (1.4, 42, "same key")]
        self.assertEqual(figures.case_counts(truth, [1.0, 1.41]), {"after rest": [1, 1], "same key": [2, 1]})


class LinesAndFiles(unittest.TestCase):
    def test_staccato_lines_let_every_note_go_before_the_next(self):
        events, truth, _, _ = make_line(1000, 10.0, "plain", STYLES["staccato"])
        spans = sounding_spans(events)
        self.assertEqual(len(spans), len(truth))
        for (_, off), (on, _) in zip(spans, spans[1:]):
            self.assertLess(off, on)

    def test_float_wav_reads_back(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "x.wav")
            audio.write_float_wav(path, [0.5, -0.25, 0.0, 1.0], 2)
            samples, channels = audio.read_wav(path)
        self.assertEqual((list(samples), channels), ([0.5, -0.25, 0.0, 1.0], 2))

    def test_levels_in_db(self):
        self.assertAlmostEqual(audio.span_db([0.5, -0.5] * 4, 2, 0, 4), 20 * math.log10(0.5), 6)
        self.assertIsNone(audio.span_db([0.5] * 4, 2, 1, 4))


if __name__ == "__main__":
    unittest.main()
