#!/usr/bin/env python3
"""Writes the word-processor report templates the program ships and the
fixture documents of the report-writer tests.

    scripts/make_report_templates.py

The files are plain Office Open XML word-processing documents (.docx),
written entry by entry with fixed time stamps so that a rerun gives the same
bytes. Edit this script, not the .docx files.
"""
import os
import zipfile
from xml.sax.saxutils import escape

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
CT = "application/vnd.openxmlformats-officedocument.wordprocessingml."


class Doc:
    """Body XML with bookmark helpers; ids are numbered in order."""

    def __init__(self):
        self.parts = []
        self.next_id = 0

    def bid(self):
        self.next_id += 1
        return self.next_id

    def add(self, xml):
        self.parts.append(xml)


def run(text, bold=False, size=None):
    props = ""
    if bold or size:
        props = "<w:rPr>" + ("<w:b/>" if bold else "") + (f'<w:sz w:val="{size}"/>' if size else "") + "</w:rPr>"
    return f'{props and "<w:r>" + props or "<w:r>"}<w:t xml:space="preserve">{escape(text)}</w:t></w:r>'


def mark(doc, name, content=""):
    i = doc.bid()
    return f'<w:bookmarkStart w:id="{i}" w:name="{name}"/>{content}<w:bookmarkEnd w:id="{i}"/>'


def para(inner, style=None, keep=False):
    ppr = ""
    if style or keep:
        ppr = "<w:pPr>" + (f'<w:pStyle w:val="{style}"/>' if style else "") + ("<w:keepNext/>" if keep else "") + "</w:pPr>"
    return f"<w:p>{ppr}{inner}</w:p>"


def cell(inner, width, shade=None):
    tcpr = f'<w:tcW w:w="{width}" w:type="dxa"/>'
    if shade:
        tcpr += f'<w:shd w:val="clear" w:color="auto" w:fill="{shade}"/>'
    return f"<w:tc><w:tcPr>{tcpr}</w:tcPr>{inner}</w:tc>"


def table(rows, widths, style="TableGrid"):
    grid = "".join(f'<w:gridCol w:w="{w}"/>' for w in widths)
    return (f'<w:tbl><w:tblPr><w:tblStyle w:val="{style}"/><w:tblW w:w="{sum(widths)}" w:type="dxa"/>'
            f'<w:tblLook w:val="04A0"/></w:tblPr><w:tblGrid>{grid}</w:tblGrid>' + "".join(rows) + "</w:tbl>")


def row(cells, header=False):
    trpr = "<w:trPr><w:tblHeader/></w:trPr>" if header else ""
    return f"<w:tr>{trpr}{''.join(cells)}</w:tr>"


STYLES = f"""<w:styles xmlns:w="{W}">
<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii="Liberation Sans" w:hAnsi="Liberation Sans" w:cs="Liberation Sans"/>
<w:sz w:val="20"/><w:szCs w:val="20"/><w:lang w:val="en-US"/></w:rPr></w:rPrDefault>
<w:pPrDefault><w:pPr><w:spacing w:after="60"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/></w:style>
<w:style w:type="paragraph" w:styleId="Title"><w:name w:val="Title"/><w:basedOn w:val="Normal"/>
<w:pPr><w:jc w:val="center"/><w:spacing w:before="120" w:after="240"/></w:pPr><w:rPr><w:b/><w:sz w:val="32"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/>
<w:pPr><w:keepNext/><w:spacing w:before="240" w:after="120"/></w:pPr><w:rPr><w:b/><w:sz w:val="24"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Header"><w:name w:val="header"/><w:basedOn w:val="Normal"/>
<w:pPr><w:tabs><w:tab w:val="center" w:pos="4819"/><w:tab w:val="right" w:pos="9638"/></w:tabs></w:pPr></w:style>
<w:style w:type="paragraph" w:styleId="Footer"><w:name w:val="footer"/><w:basedOn w:val="Normal"/>
<w:pPr><w:tabs><w:tab w:val="center" w:pos="4819"/><w:tab w:val="right" w:pos="9638"/></w:tabs></w:pPr>
<w:rPr><w:sz w:val="16"/></w:rPr></w:style>
<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/>
<w:tblPr><w:tblCellMar><w:left w:w="108" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>
<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="TableNormal"/>
<w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/>
<w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/>
<w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr></w:style>
<w:style w:type="table" w:styleId="PlainTable"><w:name w:val="Plain Table"/><w:basedOn w:val="TableNormal"/></w:style>
</w:styles>"""

SECT_A4 = ('<w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" '
           'w:header="567" w:footer="567" w:gutter="0"/>')


def write_docx(path, body, header=None, footer=None, title="Report"):
    rels = [("rId1", "styles", "styles.xml")]
    overrides = [("/word/document.xml", CT + "document.main+xml"), ("/word/styles.xml", CT + "styles+xml")]
    refs = ""
    files = {}
    if header is not None:
        rels.append(("rId2", "header", "header1.xml"))
        overrides.append(("/word/header1.xml", CT + "header+xml"))
        refs += '<w:headerReference w:type="default" r:id="rId2"/>'
        files["word/header1.xml"] = f'<w:hdr xmlns:w="{W}" xmlns:r="{R}">{header}</w:hdr>'
    if footer is not None:
        rels.append(("rId3", "footer", "footer1.xml"))
        overrides.append(("/word/footer1.xml", CT + "footer+xml"))
        refs += '<w:footerReference w:type="default" r:id="rId3"/>'
        files["word/footer1.xml"] = f'<w:ftr xmlns:w="{W}" xmlns:r="{R}">{footer}</w:ftr>'
    doc = (f'<w:document xmlns:w="{W}" xmlns:r="{R}"><w:body>{body}'
           f'<w:sectPr>{refs}{SECT_A4}</w:sectPr></w:body></w:document>')
    types = ('<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             + "".join(f'<Override PartName="{p}" ContentType="{c}"/>' for p, c in overrides)
             + '<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
             "</Types>")
    pkg_rels = (f'<Relationships xmlns="{PKG}">'
                f'<Relationship Id="rId1" Type="{R}/officeDocument" Target="word/document.xml"/>'
                '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" '
                'Target="docProps/core.xml"/></Relationships>')
    doc_rels = (f'<Relationships xmlns="{PKG}">'
                + "".join(f'<Relationship Id="{i}" Type="{R}/{t}" Target="{tg}"/>' for i, t, tg in rels)
                + "</Relationships>")
    core = ('<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
            'xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>' + escape(title) + "</dc:title></cp:coreProperties>")
    entries = [("[Content_Types].xml", types), ("_rels/.rels", pkg_rels), ("docProps/core.xml", core),
               ("word/document.xml", doc), ("word/_rels/document.xml.rels", doc_rels), ("word/styles.xml", STYLES)]
    entries += sorted(files.items())
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in entries:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n' + text)
    print("wrote", os.path.relpath(path, ROOT))


def iec_template():
    d = Doc()
    body = para(mark(d, "Bk102", run("EN 61000-4-11 Test Report")), "Title")
    facts = [("Test file", "Bk103"), ("Test type", "Bk104"), ("Nominal voltage (Un), Vrms", "Bk105"),
             ("Nominal frequency (Fn), Hz", "Bk106"), ("Test result", "Bk107"), ("Time test started", "Bk112"),
             ("Time test ended", "Bk113"), ("Test operator", "Bk109"), ("Test site", "Bk122"),
             ("Ambient temperature", "Bk123"), ("Relative humidity", "Bk124"), ("Pressure", "Bk125"),
             ("Equipment under test", "Bk108"), ("User comment", "Bk110"), ("Output switch", "Bk118"),
             ("Peak inrush current", "Bk115"), ("Report date", "Bk120"), ("Program", "Bk121")]
    rows = [row([cell(para(run(label + ":", bold=True)), 3400, "EEEEEE"), cell(para(mark(d, bk)), 6238)])
            for label, bk in facts]
    body += table(rows, [3400, 6238])
    body += para(mark(d, "Bk119"))
    body += para(run("Test parameters"), "Heading1")
    widths = [1600] * 5 + [1638]
    head = row([cell(para(mark(d, f"Bkh{c}"), keep=True), widths[c - 1], "DDDDDD") for c in range(1, 7)], header=True)
    data = [row([cell(para(mark(d, f"bkc{r}{c}")), widths[c - 1]) for c in range(1, 7)]) for r in range(1, 33)]
    body += table([head] + data, widths)
    body += para(run("Operator observations"), "Heading1")
    body += para(mark(d, "Bk111"))
    body += para(mark(d, "Bk114") + mark(d, "Bk116") + mark(d, "Bk117"))
    for g in range(1, 5):
        body += para(mark(d, f"gbk{g}"))
    header = para("", "Header")
    footer = para("", "Footer")
    write_docx(os.path.join(ROOT, "resources", "Reports", "IEC411Template.docx"), body, header, footer,
               "EN 61000-4-11 Test Report")


# The facts of a run as the firmware and switching-transient reports list
# them, by bookmark.
RUN_FACTS = [("Report date", "Bk300"), ("Program", "Bk301"), ("AC source", "Bk302"), ("Test result", "Bk107"),
             ("Time test started", "Bk112"), ("Time test ended", "Bk113"), ("Test file", "Bk103"),
             ("Test type", "Bk104"), ("Test operator", "Bk109"), ("Equipment under test", "Bk108"),
             ("User comment", "Bk110"), ("Test site", "Bk500"), ("Ambient temperature", "Bk501"),
             ("Relative humidity", "Bk502"), ("Pressure", "Bk503"), ("Nominal voltage (Un)", "Bk105"),
             ("Nominal frequency (Fn)", "Bk106"), ("Selected phase(s)", "Bk114")]


def facts_table(d, facts):
    """A two-column table: the label of each fact and its bookmark."""
    rows = [row([cell(para(run(label + ":", bold=True)), 3400, "EEEEEE"), cell(para(mark(d, bk)), 6238)])
            for label, bk in facts]
    return table(rows, [3400, 6238])


def firmware_template(name, title, groups, extra_rows):
    """DO160Template.docx and MIL704Template.docx: the facts of the run and one
    table row per test box (description and state bookmarks)."""
    d = Doc()
    body = para(mark(d, "Bk102", run(title)), "Title")
    body += facts_table(d, RUN_FACTS + [("Standard revision", "Bk504")] + extra_rows)
    for heading, count, desc, state in groups:
        body += para(run(heading + " Test options"), "Heading1")
        trs = [row([cell(para(mark(d, f"Bk{desc + i}")), 7000), cell(para(mark(d, f"Bk{state + i}")), 2638)])
               for i in range(count)]
        body += table(trs, [7000, 2638])
    if name.startswith("DO160"):
        body += para(mark(d, "Bk166") + mark(d, "Bk176"))
    body += para(run("User Observations during test"), "Heading1")
    body += para(mark(d, "Bk510"))
    write_docx(os.path.join(ROOT, "resources", "Reports", name), body, para("", "Header"), para("", "Footer"), title)


def ms704_template(code, three_phase, variable):
    """MS704F_<group>_Template.docx: the facts and test boxes of the firmware
    report, the EUT measurements of each test frequency of the group, the
    graph places and one harmonic table per phase."""
    d = Doc()
    title = "MIL-STD 704 Immunity Test Report"
    body = para(mark(d, "Bk102", run(title)), "Title")
    facts = [("Report date", "Bk300"), ("Program", "Bk301"), ("AC source", "Bk302"), ("Test result", "Bk107"),
             ("Time test started", "Bk112"), ("Time test ended", "Bk113"), ("Test file", "Bk103"),
             ("Power group", "Bk104"), ("Test operator", "Bk109"), ("Equipment under test", "Bk108"),
             ("User comment", "Bk110"), ("Test site", "Bk500"), ("Ambient temperature", "Bk501"),
             ("Relative humidity", "Bk502"), ("Pressure", "Bk503"), ("Nominal voltage (Un)", "Bk105"),
             ("Nominal frequency (Fn)", "Bk106"), ("Selected phase(s)", "Bk114"), ("Standard revision", "Bk504")]
    rows = [row([cell(para(run(label + ":", bold=True)), 3400, "EEEEEE"), cell(para(mark(d, bk)), 6238)])
            for label, bk in facts]
    body += table(rows, [3400, 6238])
    groups = [("Normal (1)", 8, 115, 125), ("Normal Transients (1)", 6, 140, 150), ("Transfer (2)", 1, 160, 170),
              ("Abnormal (3)", 9, 180, 190), ("Emergency (4)", 4, 200, 210), ("Power Failure (6)", 4, 220, 230)]
    for heading, count, desc, state in groups:
        body += para(run(heading + " Test options"), "Heading1")
        trs = [row([cell(para(mark(d, f"Bk{desc + i}")), 7000), cell(para(mark(d, f"Bk{state + i}")), 2638)])
               for i in range(count)]
        body += table(trs, [7000, 2638])
    phases = 3 if three_phase else 1
    names = {0: "800 Hz", 1: "600 Hz", 2: "400 Hz", 3: "360 Hz"}
    blocks = [0, 1, 2, 3] if variable else [2]
    quantities = [("RMS voltage (V)", 2), ("RMS current (A)", 3), ("Apparent power (VA)", 4),
                  ("Inrush current (A)", 6), ("Power factor", 7), ("Current distortion (%)", 8)]
    for b in blocks:
        p = f"Bk{b}m"
        body += para(run(f"EUT measurements at {names[b]}"), "Heading1")
        width = 9638 // (phases + 1)
        head = row([cell(para(run("Quantity", bold=True)), width, "DDDDDD")] +
                   [cell(para(run("Phase " + "ABC"[ph], bold=True)), width, "DDDDDD") for ph in range(phases)],
                   header=True)
        trs = [head]
        for label, n in quantities:
            trs.append(row([cell(para(run(label)), width)] +
                           [cell(para(mark(d, f"{p}{n}{ph}")), width) for ph in range(phases)]))
        body += table(trs, [width] * (phases + 1))
        totals = [("Measured frequency (Hz)", f"{p}10"), ("Total apparent power (VA)", f"{p}50"),
                  ("Power unbalance", f"{p}52"), ("Current distortion limit (%)", f"{p}90"),
                  ("Current distortion verdict", f"{p}92")]
        body += table([row([cell(para(run(label + ":", bold=True)), 4800, "EEEEEE"), cell(para(mark(d, bk)), 4838)])
                       for label, bk in totals], [4800, 4838])
    body += para(run("Waveforms and current spectra"), "Heading1")
    for ph in range(phases):
        body += para(run("Phase " + "ABC"[ph] + " voltage and current: ") + mark(d, f"Gbkvi{ph}"))
        body += para(run("Phase " + "ABC"[ph] + " current spectrum: ") + mark(d, f"Gbkch{ph}"))
    first = 1 if variable else 2
    heads = {1: "Freq (Hz)", 2: "Curr (A)", 3: "% Fund", 4: "Limit", 5: "P/F"}
    for ph in range(phases):
        body += para(run(f"Harmonic currents, phase {'ABC'[ph]}"), "Heading1")
        cols = list(range(first, 6))
        width = 9638 // (len(cols) + 1)
        trs = [row([cell(para(run("Order", bold=True)), width, "DDDDDD")] +
                   [cell(para(run(heads[c], bold=True)), width, "DDDDDD") for c in cols], header=True)]
        for r in range(1, 51):
            trs.append(row([cell(para(run(str(r))), width)] +
                           [cell(para(mark(d, f"Bk4h{r}{c}p{ph}")), width) for c in cols]))
        body += table(trs, [width] * (len(cols) + 1))
    body += para(run("User Observations during test"), "Heading1")
    body += para(mark(d, "Bk510"))
    write_docx(os.path.join(ROOT, "resources", "Reports", f"MS704F_{code}_Template.docx"), body,
               para("", "Header"), para("", "Footer"), title)


def fixture_templates():
    d = Doc()
    body = para(mark(d, "Title", run("Placeholder title", bold=True, size=28)))
    body += para(run("Name: ") + mark(d, "NameBk") + run(" (end)"))
    body += para(run("Before ") + mark(d, "MixedCase", run("old")) + run(" after"))
    # A bookmark over two paragraphs with one between them.
    i = d.bid()
    body += para(run("Span start ") + f'<w:bookmarkStart w:id="{i}" w:name="SpanBk"/>' + run("first part"))
    body += para(run("middle paragraph"))
    body += para(run("last part") + f'<w:bookmarkEnd w:id="{i}"/>' + run(" span end"))
    # A bookmark between paragraphs.
    body += mark(d, "BlockBk")
    cells = [row([cell(para(mark(d, f"Cell{r}{c}")), 3000) for c in range(1, 4)]) for r in range(1, 3)]
    body += table(cells, [3000, 3000, 3000])
    body += para(run("Picture: ") + mark(d, "PicBk"))
    body += para(run(" "))  # a run of one blank must survive
    header = para(run("Template header"), "Header")
    footer = para(run("Template footer"), "Footer")
    fixtures = os.path.join(ROOT, "tests", "platform", "fixtures")
    write_docx(os.path.join(fixtures, "bookmarks.docx"), body, header, footer, "Fixture")
    d = Doc()
    write_docx(os.path.join(fixtures, "plain.docx"), para(run("No header: ") + mark(d, "Only")), None, None, "Plain")


DO160_GROUPS = [
    # stem, title, blocks (slot, frequency), first harmonic column (None: no table)
    ("DO160_ACF", "A(CF) 115V / 230V, 400 Hz", [(2, "400 Hz")], 2),
    ("DO160_ANF", "A(NF) 115V / 230V, 360-650 Hz", [(3, "650 Hz"), (2, "400 Hz"), (1, "360 Hz")], 1),
    ("DO160_AWF", "A(WF) 115V / 230V, 360-800 Hz",
     [(4, "800 Hz"), (3, "650 Hz"), (2, "400 Hz"), (1, "360 Hz")], 1),
    ("DO160_ADC", "Category A DC 28V / 14V", [(0, "DC")], None),
    ("DO160_BDC", "Category B DC 28V / 14V", [(0, "DC")], None),
    ("DO160_ZDC", "Category Z DC 28V / 14V", [(0, "DC")], None),
]
TS_ROWS, TS_COLS = 30, 6
S_ROWS, S_COLS = 50, 15
HARMONIC_HEADINGS = ["Freq (Hz)", "Curr (A)", "% Fund [E]", "Limit [B]", "% VFund [C]", "Revised Lim [D]", "P/F [F]"]
PHASE_VALUES = [("RMS voltage (V)", "2"), ("RMS current (A)", "3"), ("Apparent power (VA)", "4"),
                ("Inrush current (A)", "6"), ("Power factor", "7"), ("Current distortion (%)", "8"),
                ("Voltage distortion (%)", "11")]
TOTAL_VALUES = [("Total apparent power (VA)", "50"), ("Unbalance", "52"), ("Power factor lead limit", "100"),
                ("Power factor lag limit", "101"), ("Power factor result", "102"),
                ("Current distortion limit (%)", "90"), ("Current distortion result", "92")]


def small(text, bold=False):
    return run(text, bold=bold, size=14)


TABLE_FACTS = [("Report date", "Bk300"), ("Program", "Bk301"), ("AC source", "Bk302"), ("Test result", "Bk107"),
               ("Time test started", "Bk112"), ("Time test ended", "Bk113"), ("Test file", "Bk103"),
               ("Test type", "Bk104"), ("Test operator", "Bk109"), ("Equipment under test", "Bk108"),
               ("User comment", "Bk110"), ("Test site", "Bk500"), ("Ambient temperature", "Bk501"),
               ("Relative humidity", "Bk502"), ("Pressure", "Bk503"), ("Input", "bkInput"),
               ("Nominal voltage (Un)", "Bk105"), ("Nominal frequency (Fn)", "Bk106"), ("Selected phase(s)", "Bk114"),
               ("Revision and power group", "Bk504"), ("Test library", "Bk511"), ("Selected test", "Bk512"),
               ("Test file name", "Bk513")]
SHORT_HARMONIC_HEADINGS = ["Freq (Hz)", "Curr (A)", "% Fund", "Limit", "P/F"]


class TableReport:
    """What one test-table report template holds: the summary facts, the
    sizes of the test table (Ts<rr><cc>) and of the test sequence
    (S<rr><cc>), the measurement blocks (slot, frequency text), the phases of
    the blocks and graphs, and the harmonic tables (first column, None for
    none; rows; headings; phases)."""

    def __init__(self, stem, title, group_title, blocks, harmonic_column, input_box=True, bk504="Revision and power group",
                 ts=(TS_ROWS, TS_COLS), s_cols=S_COLS, phases=3, harmonic_rows=40, headings=HARMONIC_HEADINGS,
                 harmonic_phases=None, note=None):
        self.stem, self.title, self.group_title, self.blocks = stem, title, group_title, blocks
        self.note = note
        self.harmonic_column, self.ts, self.s_cols, self.phases = harmonic_column, ts, s_cols, phases
        self.harmonic_rows, self.headings = harmonic_rows, headings
        self.harmonic_phases = phases if harmonic_phases is None else harmonic_phases
        self.facts = [(bk504 if bk == "Bk504" else label, bk) for label, bk in TABLE_FACTS
                      if input_box or bk != "bkInput"]


def spread(total, first, count):
    """Column widths: `count` columns of equal width after a first one, the
    last taking what is left of the total."""
    w = [first] + [(total - first) // count] * count if first else [total // count] * count
    w[-1] = total - sum(w[:-1])
    return w


def table_template(t):
    """The report of a test-table window for one power group (or a pair of
    them): the summary, the test table (Ts<rr><cc>), the test sequence
    (S<rr><cc>), one measurement block per test frequency
    (Bk<k>m<suffix>[<phase>]), the graphs (Gbkvi<p>, Gbkch<p>) and, for the AC
    groups, the harmonic current tables (Bk4h<r><c>p<p>)."""
    d = Doc()
    body = para(mark(d, "Bk102", run(t.title)), "Title")
    body += para(run("Power group: " + t.group_title))
    if t.note:
        body += para(run(t.note, bold=True))
    rows = [row([cell(para(run(label + ":", bold=True)), 3400, "EEEEEE"), cell(para(mark(d, bk)), 6238)])
            for label, bk in t.facts]
    body += table(rows, [3400, 6238])

    ts_rows, ts_cols = t.ts
    body += para(run("Test table"), "Heading1")
    widths = [1606] * (ts_cols - 1) + [9638 - 1606 * (ts_cols - 1)] if ts_cols == TS_COLS else spread(9638, 0, ts_cols)
    trs = [row([cell(para(mark(d, f"Ts{r:02d}{c:02d}")), widths[c - 1]) for c in range(1, ts_cols + 1)])
           for r in range(1, ts_rows + 1)]
    body += table(trs, widths)

    body += para(run("Test sequence"), "Heading1")
    widths = [642] * (t.s_cols - 1) + [9638 - 642 * (t.s_cols - 1)] if t.s_cols == S_COLS else spread(9638, 0, t.s_cols)
    head = row([cell(para(small(str(c), bold=True), keep=True), widths[c - 1], "DDDDDD")
                for c in range(1, t.s_cols + 1)], header=True)
    trs = [row([cell(para(mark(d, f"S{r:02d}{c:02d}")), widths[c - 1]) for c in range(1, t.s_cols + 1)])
           for r in range(1, S_ROWS + 1)]
    body += table([head] + trs, widths)

    phases = "ABC"[:t.phases]
    for k, freq in t.blocks:
        body += para(run(f"EUT measurement data, test frequency {freq}"), "Heading1")
        w = [3838, 1933, 1933, 1934] if t.phases == 3 else spread(9638, 3838, t.phases)
        head = row([cell(para(run("", bold=True)), w[0], "DDDDDD")]
                   + [cell(para(run("Phase " + ph, bold=True)), w[i + 1], "DDDDDD") for i, ph in enumerate(phases)],
                   header=True)
        trs = [row([cell(para(run("Measured frequency (Hz)", bold=True)), w[0], "EEEEEE"),
                    cell(para(mark(d, f"Bk{k}m10")), w[1])] + [cell(para(""), w[i]) for i in range(2, t.phases + 1)])]
        for label, suffix in PHASE_VALUES:
            trs.append(row([cell(para(run(label, bold=True)), w[0], "EEEEEE")]
                           + [cell(para(mark(d, f"Bk{k}m{suffix}{p}")), w[p + 1]) for p in range(t.phases)]))
        body += table([head] + trs, w)
        body += para("")
        trs = [row([cell(para(run(label + ":", bold=True)), 3838, "EEEEEE"), cell(para(mark(d, f"Bk{k}m{suffix}")), 5800)])
               for label, suffix in TOTAL_VALUES]
        body += table(trs, [3838, 5800])

    body += para(run("Waveform and current spectrum graphs"), "Heading1")
    for p, ph in enumerate(phases):
        body += para(run(f"Phase {ph} voltage and current", bold=True), keep=True)
        body += para(mark(d, f"Gbkvi{p}"))
        body += para(run(f"Phase {ph} current spectrum", bold=True), keep=True)
        body += para(mark(d, f"Gbkch{p}"))

    if t.harmonic_column is not None:
        columns = len(t.headings)
        w = [1100] + [1219] * 7 if columns == 7 else spread(9638, 1100, columns)
        w[-1] = 9638 - sum(w[:-1])
        for p, ph in enumerate("ABC"[:t.harmonic_phases]):
            body += para(run(f"Harmonic current table, phase {ph}"), "Heading1")
            head = row([cell(para(small("Order", bold=True), keep=True), w[0], "DDDDDD")]
                       + [cell(para(small(h, bold=True), keep=True), w[c + 1], "DDDDDD")
                          for c, h in enumerate(t.headings)], header=True)
            trs = []
            for r in range(1, t.harmonic_rows + 1):
                cells = [cell(para(small(str(r))), w[0], "EEEEEE")]
                for c in range(1, columns + 1):
                    inner = mark(d, f"Bk4h{r}{c}p{p}") if c >= t.harmonic_column else ""
                    cells.append(cell(para(inner), w[c]))
                trs.append(row(cells))
            body += table([head] + trs, w)

    body += para(run("User Observations during test"), "Heading1")
    body += para(mark(d, "Bk510"))
    write_docx(os.path.join(ROOT, "resources", "Reports", t.stem + "_Template.docx"), body,
               para("", "Header"), para("", "Footer"), t.title)


def do160_table_template(stem, group_title, blocks, harmonic_column):
    table_template(TableReport(stem, "RTCA/DO-160 Test Table Report", group_title, blocks, harmonic_column))


def frequency_blocks(entries):
    """(slot, frequency text) of each (slot, Hz) pair; 0 Hz is DC."""
    return [(k, f"{hz} Hz" if hz else "DC") for k, hz in entries]


MS704_TABLES = [
    # code, caption, three-phase, blocks, first harmonic column
    ("SAC", "SAC: 115V/400 Hz CF AC 1 Phs", False, [(2, 400)], 2),
    ("TAC", "TAC: 115V/400 Hz CF AC 3 Phs", True, [(2, 400)], 2),
    ("SVF", "SVF: 115V/360-800 Hz VF AC 1 Phs", False, [(4, 800), (3, 600), (2, 400), (1, 360)], 1),
    ("TVF", "TVF: 115V/360-800 Hz VF AC 3 Phs", True, [(4, 800), (3, 600), (2, 400), (1, 360)], 1),
    ("SXF", "SXF: 115V/60 Hz CF AC 1 Phs", False, [(2, 400)], 2),
    ("LDC", "LDC: 28V DC", False, [(0, 0)], None),
    ("HDC", "HDC: 270V DC", False, [(0, 0)], None),
]
ABD_TABLES = [
    # letter, caption, blocks, first harmonic column
    ("A", "Table A: 115V/400 Hz CF AC Power", [(2, 400)], 2),
    ("B", "Table B: 26V/400 Hz CF AC Power", [(2, 400)], 2),
    ("C", "Table C: 115V/360-800 Hz VF AC Power", [(4, 800), (3, 600), (2, 400), (1, 360)], 1),
    ("D", "Table D: Conventional 28V DC Network Power", [(0, 0)], None),
    ("E", "Table E: NBPT 28V DC Network Power", [(0, 0)], None),
]
# Every variable-frequency entry of the A350 list, highest first: 900 Hz, then 880 Hz down to 360 Hz.
A350_VF_BLOCKS = [(15, 900)] + [(j, (j + 8) * 40) for j in range(14, 0, -1)]
A350_TABLES = [
    # code, caption, phases of the blocks and graphs, blocks, first harmonic column
    ("SVF", "SVF: 115VAC, VF", 1, A350_VF_BLOCKS, 1),
    ("TVF", "TVF: 115VAC, VF", 3, A350_VF_BLOCKS, 1),
    ("SVFH", "SVFH: 230VAC. VF", 1, A350_VF_BLOCKS, 1),
    ("TVFH", "TVFH: 230VAC, VF", 3, A350_VF_BLOCKS, 1),
    ("SCF", "SCF: 115VAC, 400Hz", 1, [(2, 400)], 2),
    ("TCF", "TCF: 115VAC, 400Hz", 3, [(2, 400)], 2),
    ("SCFH", "SCFH: 230VAC,400Hz", 1, [(2, 400)], 2),
    ("TCFH", "TCFH: 230VAC,400Hz", 3, [(2, 400)], 2),
    ("LDC", "LDC: 28VDC", 3, [(0, 0)], None),
]
AMD24_TABLES = [
    ("SCF", "SCF: 115V/400 Hz CF AC 1 Phs", False, [(2, 400)], 2),
    ("TCF", "TCF: 115V/400 Hz CF AC 3 Phs", True, [(2, 400)], 2),
    ("SVF", "SVF: 115V/360-620 Hz VF AC 1 Phs", False, [(4, 620), (3, 600), (2, 400), (1, 390)], 1),
    ("TVF", "TVF: 115V/360-620 Hz VF AC 3 Phs", True, [(4, 620), (3, 600), (2, 400), (1, 390)], 1),
    ("LDC", "LDC: 28V DC", False, [(0, 0)], None),
]
B787_AC_BLOCKS = [(4, 800), (3, 600), (2, 400), (1, 360)]
B787_TABLES = [
    # template stem, power groups, blocks, first harmonic column
    ("B787_AC115", "AC: 115V / 360 - 800 Hz VF", B787_AC_BLOCKS, 1),
    ("B787_AC230", "AC: 230V / 235V, 360 - 800 Hz VF", B787_AC_BLOCKS, 1),
    ("B787_GHE115", "AC: Ground Handling Equip 115 Vac", B787_AC_BLOCKS, 1),
    ("B787_GHE235", "AC: Ground Handling Equip 235 Vac", B787_AC_BLOCKS, 1),
    ("B787_DC2XTX", "DC Types 1 to 4: 28 Vdc (24 Vdc)", [(0, 0)], None),
    ("B787_DC270T5", "DC Type 5: 270 Vdc", [(0, 0)], None),
    ("B787_DC130T6", "DC Type 6: 130 Vdc", [(0, 0)], None),
]
# The sequence and test tables of the five standards below take more columns
# than DO-160's: phase angle, trigger and comment columns, and eight-column
# test tables with link rows.
WIDE_S_COLS = 20


def standard_table_templates():
    for code, caption, three, blocks, first in MS704_TABLES:
        table_template(TableReport(f"MS704_{code}", "Mil-Std 704 Test Report", caption, frequency_blocks(blocks), first,
                                   input_box=False, s_cols=WIDE_S_COLS, phases=3 if three else 1, harmonic_rows=50,
                                   headings=SHORT_HARMONIC_HEADINGS))
    for letter, caption, blocks, first in ABD_TABLES:
        table_template(TableReport(f"ABD010018_TBL{letter}", "Airbus ABD0100.1.8 Test Report", caption,
                                   frequency_blocks(blocks), first, input_box=False, bk504="Table and revision",
                                   s_cols=WIDE_S_COLS, harmonic_rows=50, headings=SHORT_HARMONIC_HEADINGS,
                                   harmonic_phases=3))
    for code, caption, phases, blocks, first in A350_TABLES:
        table_template(TableReport(f"A350_{code}", "Airbus A350 Test Report", caption, frequency_blocks(blocks), first,
                                   input_box=False, bk504="Table and revision", ts=(50, 8), s_cols=WIDE_S_COLS,
                                   phases=phases, harmonic_rows=50, headings=SHORT_HARMONIC_HEADINGS,
                                   note="SAMPLE TEMPLATE - for demonstration only; lay out the laboratory's own "
                                        "report from it."))
    for code, caption, three, blocks, first in AMD24_TABLES:
        table_template(TableReport(f"AMD24_{code}", "AMD24 Test Report", caption, frequency_blocks(blocks), first,
                                   input_box=False, s_cols=WIDE_S_COLS, phases=3 if three else 1, harmonic_rows=50,
                                   headings=SHORT_HARMONIC_HEADINGS))
    for stem, caption, blocks, first in B787_TABLES:
        table_template(TableReport(stem, "Boeing B787B3-0147 Test Report", caption, frequency_blocks(blocks), first,
                                   input_box=False, s_cols=WIDE_S_COLS))


def switching_template(code, selection, rows, graphs, frequencies):
    """ABD010018_APP1*_Template.docx: the switching-transients report of one
    test selection: the facts of the run, the permutation grid (bookmarks
    Ts<row><column>), the frequencies of Table 2 and one preview graph per
    row (Gbkvi<row>)."""
    d = Doc()
    title = "Airbus ABD0100.1.8 Switching Transients Test Report"
    body = para(mark(d, "Bk102", run(title)), "Title")
    body += facts_table(d, RUN_FACTS + [("Conformity", "Bk512")])
    body += para(run(selection + ": transient permutations (ms)"), "Heading1")
    widths = [1600, 2679, 2679, 2680]
    head = row([cell(para(run(h, bold=True), keep=True), w, "DDDDDD")
                for h, w in zip(["Row", "T1 (Duration)", "T2 (Fall)", "T3 (Rise)"], widths)], header=True)
    data = [row([cell(para(run(str(r))), widths[0], "EEEEEE")]
                + [cell(para(mark(d, f"Ts{r:02d}{c:02d}")), widths[c]) for c in range(1, 4)])
            for r in range(1, rows + 1)]
    body += table([head] + data, widths)
    if frequencies:
        body += facts_table(d, [("Frequency F1 before ta (Hz)", "Fta"), ("Frequency F2 after tb (Hz)", "Ftb")])
    body += para(run("Transient previews"), "Heading1")
    for r in range(1, graphs + 1):
        body += para(run(f"Row {r}", bold=True), keep=True)
        body += para(mark(d, f"Gbkvi{r}"))
    write_docx(os.path.join(ROOT, "resources", "Reports", f"ABD010018_{code}_Template.docx"), body,
               para("", "Header"), para("", "Footer"), title)


if __name__ == "__main__":
    iec_template()
    firmware_template("DO160Template.docx", "RTCA/DO-160 Immunity Test Report",
                      [("Normal State", 10, 115, 125), ("Emergency", 3, 140, 150), ("Abnormal", 6, 160, 170)],
                      [("Group", "Bk505")])
    firmware_template("MIL704Template.docx", "MIL-STD 704 Immunity Test Report",
                      [("Steady State", 7, 115, 125), ("Transient", 4, 140, 150), ("Emergency", 2, 160, 170),
                       ("Abnormal", 4, 180, 190)], [])
    for code, three, variable in [("TAC", True, False), ("TVF", True, True), ("SAC", False, False),
                                  ("SVF", False, True), ("SXF", False, False)]:
        ms704_template(code, three, variable)
    for group in DO160_GROUPS:
        do160_table_template(*group)
    standard_table_templates()
    for code, selection, rows, graphs, frequencies in [("APP1FA", "Figure A", 5, 1, False),
                                                       ("APP1FB11", "Figure B, Table 1.1", 4, 4, False),
                                                       ("APP1FB12", "Figure B, Table 1.2", 4, 4, False),
                                                       ("APP1FB2", "Figure B, Table 2", 1, 1, True)]:
        switching_template(code, selection, rows, graphs, frequencies)
    fixture_templates()
