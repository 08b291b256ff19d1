"""The benchmark's row families, one module a family, each with a measure(run) that adds its rows (bench/run.py)."""
