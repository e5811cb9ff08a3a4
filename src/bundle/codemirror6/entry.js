// Entry of the editor-component bundle. build.mjs bundles this file into
// lib/core.bundle.js, the first script index.html loads. It publishes two
// plain objects and nothing else: window.CM6 (the code-editor component:
// 70 names) and window.YjsBundle (the shared-editing library: 5 names).
// Page scripts read the names from these objects at the time of use.
import { EditorView, keymap, Decoration, WidgetType, MatchDecorator, ViewPlugin,
  drawSelection, dropCursor } from '@codemirror/view';
import { EditorState, Compartment, StateEffect, StateField, Annotation, Facet,
  Transaction, ChangeSet, Text, RangeSet, RangeSetBuilder } from '@codemirror/state';
import { basicSetup as componentBasicSetup, minimalSetup as componentMinimalSetup } from 'codemirror';
import { markdown as markdownSupport, markdownLanguage } from '@codemirror/lang-markdown';
import { withPrefixReuse } from './markdown_reparse.js';
import { withDelimiterBound } from './inline_bound.js';
import { html } from '@codemirror/lang-html';
import { languages } from '@codemirror/language-data';
import { LanguageDescription, defaultHighlightStyle, HighlightStyle,
  foldEffect, unfoldEffect, codeFolding, foldService, foldable, foldCode, unfoldCode,
  foldedRanges, foldState, StreamLanguage } from '@codemirror/language';
import { syntaxHighlighting, withViewportHighlighting, oneDarkWithViewportHighlighting }
  from './viewport_highlighting.js';
import { tags } from '@lezer/highlight';
import { defaultKeymap, history, historyKeymap, isolateHistory, undo, redo,
  undoDepth, redoDepth } from '@codemirror/commands';
import { searchKeymap, search } from '@codemirror/search';
import { autocompletion, completionKeymap, startCompletion } from '@codemirror/autocomplete';
import { javascript } from '@codemirror/lang-javascript';
import { python } from '@codemirror/lang-python';
import { php } from '@codemirror/lang-php';
import { cpp } from '@codemirror/lang-cpp';
import { java } from '@codemirror/lang-java';
import { go } from '@codemirror/lang-go';
import { rust } from '@codemirror/lang-rust';
import { ruby } from '@codemirror/legacy-modes/mode/ruby';
import { shell } from '@codemirror/legacy-modes/mode/shell';
import { perl } from '@codemirror/legacy-modes/mode/perl';
import { octave } from '@codemirror/legacy-modes/mode/octave';
import { csharp } from '@codemirror/legacy-modes/mode/clike';
import { swift } from '@codemirror/legacy-modes/mode/swift';
import { fortran } from '@codemirror/legacy-modes/mode/fortran';
import { pascal } from '@codemirror/legacy-modes/mode/pascal';

import * as Y from 'yjs';
import { WebrtcProvider } from 'y-webrtc';
import { IndexeddbPersistence } from 'y-indexeddb';
import { yCollab, yUndoManagerKeymap } from 'y-codemirror.next';

// The Markdown language support, its parser re-reading only what follows a
// restart point before each change (markdown_reparse.js) and pairing up a
// bounded number of delimiter runs per block (inline_bound.js).
const markdown = (config) => withPrefixReuse(markdownSupport(withDelimiterBound(config)));
// Highlighting that walks only the visible part of the syntax tree
// (viewport_highlighting.js), in the set-ups, the dark theme and on its own.
const basicSetup = withViewportHighlighting(componentBasicSetup);
const minimalSetup = withViewportHighlighting(componentMinimalSetup);
const oneDark = oneDarkWithViewportHighlighting;

window.CM6 = {
  // view and state
  EditorView, EditorState, Compartment, StateEffect, StateField, Annotation, Facet,
  Transaction, ChangeSet, Text, RangeSet, RangeSetBuilder,
  // ready-made set-ups
  basicSetup, minimalSetup,
  // Markdown and HTML
  markdown, markdownLanguage, html, languages, LanguageDescription,
  // theme and highlighting
  oneDark, syntaxHighlighting, defaultHighlightStyle, HighlightStyle, tags,
  // keys and search
  keymap, defaultKeymap, searchKeymap, search,
  // history: addToHistory is the state package's annotation type
  history, historyKeymap, isolateHistory, addToHistory: Transaction.addToHistory,
  undo, redo, undoDepth, redoDepth,
  // decorations and view plug-ins
  Decoration, WidgetType, MatchDecorator, ViewPlugin, drawSelection, dropCursor,
  // folding
  foldEffect, unfoldEffect, codeFolding, foldService, foldable, foldCode, unfoldCode,
  foldedRanges, foldState,
  // completion
  autocompletion, completionKeymap, startCompletion,
  // code languages (language-support factories)
  javascript, python, php, cpp, java, go, rust,
  // older-style stream modes, wrapped with StreamLanguage by the page
  StreamLanguage, ruby, shell, perl, octave, csharp, swift, fortran, pascal,
};

window.YjsBundle = { Y, WebrtcProvider, IndexeddbPersistence, yCollab, yUndoManagerKeymap };
