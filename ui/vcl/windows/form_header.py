#!/usr/bin/env python3
"""Writes ui_main.h for the Windows port of the toolkit layer from the form's
stored description (main.ui), as uic does for the Qt port: one class in
namespace Ui with the components as members and setupUi(), which builds
them at their places and sets the form's properties and tab order.

Usage: form_header.py main.ui ui_main.h
"""
import sys
import xml.etree.ElementTree as ElementTree


def cpp_string(text):
    out = []
    for ch in text:
        if ch in '\\"':
            out.append('\\' + ch)
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            out.append('\\u%04x' % ord(ch) if ord(ch) < 0x10000 else '\\U%08x' % ord(ch))
    return 'L"' + ''.join(out) + '"'


def prop(widget, name):
    for p in widget.findall('property'):
        if p.get('name') == name:
            return p[0]
    return None


def rect(value):
    return [int(value.find(k).text) for k in ('x', 'y', 'width', 'height')]


def main(source, target):
    ui = ElementTree.parse(source).getroot()
    class_name = ui.find('class').text
    form = ui.find('widget')
    form_name = form.get('name')
    lines = []
    members = []
    for child in form.findall('widget'):
        kind, name = child.get('class'), child.get('name')
        members.append('    %s* %s = nullptr;' % (kind, name))
        lines.append('        %s = new %s(%s);' % (name, kind, form_name))
        geometry = prop(child, 'geometry')
        if geometry is not None:
            lines.append('        %s->SetBounds(%d, %d, %d, %d);' % ((name,) + tuple(rect(geometry))))
        text = prop(child, 'text')
        if text is not None:
            lines.append('        %s->SetCaption(%s);' % (name, cpp_string(text.text or '')))
    head = []
    title = prop(form, 'windowTitle')
    if title is not None:
        head.append('        %s->SetCaption(%s);' % (form_name, cpp_string(title.text or '')))
    font_name = prop(form, 'FontName')
    if font_name is not None:
        head.append('        %s->SetFontName(%s);' % (form_name, cpp_string(font_name.text)))
    font_height = prop(form, 'FontHeight')
    if font_height is not None:
        head.append('        %s->SetFontHeight(%d);' % (form_name, int(font_height.text)))
    geometry = prop(form, 'geometry')
    if geometry is not None:
        head.append('        %s->SetClientSize(%d, %d);' % ((form_name,) + tuple(rect(geometry)[2:])))
    drops = prop(form, 'acceptDrops')
    if drops is not None and drops.text == 'true':
        head.append('        %s->SetAcceptDrops(true);' % form_name)
    tabstops = [t.text for t in ui.findall('tabstops/tabstop')]
    if tabstops:
        lines.append('        %s->SetTabOrder({%s});' % (form_name, ', '.join(tabstops)))
    with open(target, 'w', encoding='utf-8') as out:
        out.write('// Made from %s by form_header.py; changes here are lost.\n' % source.split('/')[-1])
        out.write('#pragma once\n\n#include "vcl/dialogs.h"\n#include "vcl/forms.h"\n#include "vcl/stdctrls.h"\n\n')
        out.write('namespace Ui {\n\nclass %s {\npublic:\n' % class_name)
        out.write('\n'.join(members) + '\n\n')
        out.write('    template <class Form>\n    void setupUi(Form* %s)\n    {\n' % form_name)
        out.write('\n'.join(head + lines) + '\n    }\n};\n\n} // namespace Ui\n')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
