"""What the soak judges a long run by, apart from the display: the trend of resident memory
and the frames' stalls."""


def slope(samples):
    """The least-squares slope of `samples` (equally spaced values) per sample; 0 for fewer
    than two."""
    n = len(samples)
    if n < 2:
        return 0.0
    mean_x = (n - 1) / 2
    mean_y = sum(samples) / n
    sxx = sum((i - mean_x) ** 2 for i in range(n))
    return sum((i - mean_x) * (y - mean_y) for i, y in enumerate(samples)) / sxx


def stalls(times, longer_than):
    """(start, length) of every gap between consecutive frame times `times` (seconds, in order)
    longer than `longer_than` seconds."""
    return [(a, b - a) for a, b in zip(times, times[1:]) if b - a > longer_than]
