"""Pieces of scripts/measure-note-finder.py: bass lines, audio, track conditions and figures."""
