// The slide presentation: `SlideManager` shows the pages cut from the preview
// (slide_build.js) one at a time in a full-window overlay, the page at its
// preview size on a sheet with its margins and only the sheet scaled to the
// window. Keys (taken on the document in the capture phase, ahead of the
// preview's own step keys), the wheel, clicks and two arrow buttons move
// through the slides; step-mode drawings take their steps first
// (slide_steps.js). Full screen goes through the host's window on the host
// road and through the engine's full-screen interface in a browser. The
// overlay and its handlers are made once, when the page has loaded; the
// menus and F10 call `openSlideshow`, printing reads `isActive` and `slides`.

(function () {
'use strict';

const { cutSlidePages, resetSlideSteps, stepSlide, pageGeometry, installSlidePageStyles } = Features.lazy('Pages',
  ['cutSlidePages', 'resetSlideSteps', 'stepSlide', 'pageGeometry', 'installSlidePageStyles']);

const A4_LONG_PT = 841.89;
const A4_SHORT_PT = 595.28;
const FRAME_INSET_PX = 40;
const WHEEL_PAUSE_MS = 300;
const NEXT_KEYS = new Set(['ArrowRight', 'ArrowDown', 'Space', 'Enter']);
const PREV_KEYS = new Set(['ArrowLeft', 'ArrowUp', 'Backspace']);
const ACTIVE_CLASS = 'slideshow-active';

function hostWindow() {
  const host = Page.host();
  const ns = host && host.window;
  return ns && typeof ns.getCurrentWindow === 'function' ? ns.getCurrentWindow() : null;
}

function make(tag, props, attrs = {}) {
  const el = document.createElement(tag);
  Object.assign(el, props);
  for (const [name, value] of Object.entries(attrs)) el.setAttribute(name, value);
  return el;
}

const SlideManager = {
  overlay: null,
  container: null,
  content: null,
  pageInfo: null,
  slides: [],
  currentIndex: 0,
  isActive: false,
  lastWheelTime: 0,
  PAGE_WIDTH_PT: A4_LONG_PT,
  PAGE_HEIGHT_PT: A4_SHORT_PT,
  elementWidthPx: 0,
  pageHeightPx: 0,
  returnFocus: null,

  init() {
    if (this.overlay) return;
    this.buildOverlay();
    document.addEventListener('keydown', (e) => this.onKey(e), true);
    window.addEventListener('resize', () => this.updateLayout());
    document.addEventListener('fullscreenchange', () => {
      if (!document.fullscreenElement && this.isActive) this.closeSlideshow();
    });
  },

  buildOverlay() {
    const overlay = make('div', { id: 'slideshow-overlay', className: 'slideshow-overlay hidden' });
    this.prevButton = make('button', { className: 'slideshow-nav prev', type: 'button', title: '前のページ (←, Backspace)' });
    this.prevButton.innerHTML = '&#10094;';
    this.container = make('div', { id: 'slideshow-container', className: 'slideshow-container' });
    this.content = make('div', { id: 'slideshow-content', className: 'slideshow-content md-preview' });
    this.container.appendChild(this.content);
    this.nextButton = make('button', { className: 'slideshow-nav next', type: 'button', title: '次のページ (→, Space, Enter)' });
    this.nextButton.innerHTML = '&#10095;';
    this.closeButton = make('button', { id: 'slideshow-close-btn', type: 'button', title: '閉じる (Esc)' });
    this.closeButton.append('✖ ', make('span', { textContent: '閉じる' }, { 'data-i18n': 'dialog.close' }));
    this.pageInfo = make('div', { id: 'slideshow-page-info' });
    overlay.append(this.prevButton, this.container, this.nextButton, this.closeButton, this.pageInfo);
    overlay.addEventListener('click', (e) => this.onClick(e));
    overlay.addEventListener('contextmenu', (e) => {
      e.preventDefault();
      e.stopPropagation(); // neither the engine's menu nor the page's own
      this.nextSlide();
    });
    overlay.addEventListener('wheel', (e) => this.onWheel(e));
    document.body.appendChild(overlay);
    this.overlay = overlay;
  },

  onKey(e) {
    if (!this.isActive) return;
    const code = e.code;
    if (code !== 'Escape' && !NEXT_KEYS.has(code) && !PREV_KEYS.has(code)) return;
    e.preventDefault();
    e.stopPropagation();
    e.stopImmediatePropagation();
    if (code === 'Escape') this.closeSlideshow();
    else if (PREV_KEYS.has(code)) this.prevSlide();
    else if (!this.stepAnimations()) this.nextSlide();
  },

  onClick(e) {
    const target = e.target;
    if (this.prevButton.contains(target) || this.nextButton.contains(target)) {
      e.stopPropagation();
      if (this.prevButton.contains(target)) this.prevSlide();
      else this.nextSlide();
    } else if (this.closeButton.contains(target)) {
      e.stopPropagation();
      this.closeSlideshow();
    } else if (target !== this.overlay) {
      this.nextSlide();
    }
  },

  onWheel(e) {
    if (!this.isActive || !e.deltaY) return;
    const now = Date.now();
    if (now - this.lastWheelTime < WHEEL_PAUSE_MS) return;
    this.lastWheelTime = now;
    if (e.deltaY > 0) this.nextSlide();
    else this.prevSlide();
  },

  // A step of the step-mode drawings on the shown slide; true when one was taken.
  stepAnimations() {
    const slide = this.slides[this.currentIndex];
    return !!slide && stepSlide(slide);
  },

  async openSlideshow(fullscreen = false) {
    const preview = Page.element('preview');
    if (!preview) {
      console.error('[SlideManager] no preview to present');
      return;
    }
    this.init();
    const body = document.body;
    const cursor = body.style.cursor;
    body.style.cursor = 'wait';
    const portrait = (AppState.config || {}).slideOrientation === 'portrait';
    this.PAGE_WIDTH_PT = portrait ? A4_SHORT_PT : A4_LONG_PT;
    this.PAGE_HEIGHT_PT = portrait ? A4_LONG_PT : A4_SHORT_PT;
    try {
      await this.buildSlides();
    } catch (e) {
      console.error('[SlideManager] building the slides failed:', e);
      body.style.cursor = cursor;
      Features.call('showToast', t('error.slideGenerateFailed'), 'error');
      return;
    }
    body.style.cursor = cursor;
    if (!this.slides.length) {
      Features.call('showToast', t('toast.slideNoContent'), 'warning');
      return;
    }
    if (fullscreen) await this.enterFullscreen();
    installSlidePageStyles();
    // keys typed during the presentation do not go into the editor behind it
    const focused = document.activeElement;
    if (focused && focused !== document.body && !this.overlay.contains(focused)) {
      this.returnFocus = focused;
      focused.blur();
    }
    this.isActive = true;
    body.classList.add(ACTIVE_CLASS);
    document.documentElement.classList.add(ACTIVE_CLASS);
    this.overlay.classList.remove('hidden');
    this.currentIndex = 0;
    this.renderCurrentSlide();
  },

  async enterFullscreen() {
    try {
      const win = hostWindow();
      if (win) await win.setFullscreen(true);
      else if (document.documentElement.requestFullscreen) await document.documentElement.requestFullscreen();
    } catch (e) {
      console.warn('[SlideManager] full screen refused, presenting in the window:', e);
    }
  },

  async closeSlideshow() {
    if (!this.isActive) return;
    this.isActive = false;
    document.body.classList.remove(ACTIVE_CLASS);
    document.documentElement.classList.remove(ACTIVE_CLASS);
    this.overlay.classList.add('hidden');
    this.content.replaceChildren();
    const back = this.returnFocus;
    this.returnFocus = null;
    if (back && back.isConnected) back.focus({ preventScroll: true });
    try {
      if (document.fullscreenElement) {
        await document.exitFullscreen();
      } else {
        const win = hostWindow();
        if (win && await win.isFullscreen()) await win.setFullscreen(false);
      }
    } catch (e) {
      console.warn('[SlideManager] leaving full screen failed:', e);
    }
  },

  async buildSlides() {
    this.slides = [];
    const { pages, width, pageHeight } = await cutSlidePages(Page.element('preview'));
    this.elementWidthPx = width;
    this.pageHeightPx = pageHeight;
    this.slides = pages;
  },

  // The frame fitted into the window less 40 px on every side, the sheet
  // scaled to the frame and the page on the sheet at its margins.
  updateLayout() {
    if (!this.isActive || !this.content) return;
    const ratio = this.PAGE_WIDTH_PT / this.PAGE_HEIGHT_PT;
    const availableWidth = window.innerWidth - 2 * FRAME_INSET_PX;
    const availableHeight = window.innerHeight - 2 * FRAME_INSET_PX;
    let frameWidth = availableWidth;
    let frameHeight = availableWidth / ratio;
    if (window.innerWidth / window.innerHeight > ratio) {
      frameHeight = availableHeight;
      frameWidth = availableHeight * ratio;
    }
    Object.assign(this.container.style, { width: frameWidth + 'px', height: frameHeight + 'px', position: 'relative' });
    const geometry = pageGeometry({
      orientation: this.PAGE_WIDTH_PT < this.PAGE_HEIGHT_PT ? 'portrait' : 'landscape',
      margins: (AppState.config || {}).pdfMargins,
      previewWidth: this.elementWidthPx,
    });
    const scale = frameWidth / geometry.sheetWidthPx;
    Object.assign(this.content.style, {
      width: geometry.sheetWidthPx + 'px', height: geometry.sheetHeightPx + 'px', position: 'absolute', left: '0', top: '0',
      transformOrigin: '0 0', transform: 'scale(' + scale + ')', background: 'var(--bg)',
      boxShadow: '0 4px 12px rgba(0,0,0,0.5)', boxSizing: 'border-box',
    });
    const slide = this.slides[this.currentIndex];
    if (slide) {
      Object.assign(slide.style, {
        width: this.elementWidthPx + 'px', height: this.pageHeightPx + 'px', position: 'absolute',
        left: geometry.marginLeftPx + 'px', top: geometry.marginTopPx + 'px', transform: 'none', transformOrigin: '0 0',
        boxSizing: 'border-box',
      });
    }
  },

  renderCurrentSlide() {
    if (!this.isActive || !this.slides.length) return;
    const slide = this.slides[this.currentIndex];
    this.content.replaceChildren(slide);
    resetSlideSteps(slide);
    this.updateLayout();
    this.pageInfo.textContent = (this.currentIndex + 1) + ' / ' + this.slides.length;
  },

  nextSlide() {
    if (this.currentIndex >= this.slides.length - 1) return;
    this.currentIndex++;
    this.renderCurrentSlide();
  },

  prevSlide() {
    if (this.currentIndex <= 0) return;
    this.currentIndex--;
    this.renderCurrentSlide();
  },
};

const openSlideshow = (fullscreen = false) => SlideManager.openSlideshow(fullscreen);
const closeSlideshow = () => SlideManager.closeSlideshow();

Features.provide({ SlideManager, openSlideshow, closeSlideshow });
if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', () => SlideManager.init(), { once: true });
else SlideManager.init();
})();
