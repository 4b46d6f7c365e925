--------------------------------------------------------------------------------
-- zri_core: the debug core, the same for every family. The top level of a
-- project (zri_top, or the family's core wrapper) joins the user's ports to
-- the arrays of this entity and its transceiver interface to the family's
-- transceiver wrapper.
--
--   capture units (zri_capture_unit, one per unit of zri_cfg_pkg)
--        |  sample streams                      register writes  ^
--        v                                                       |
--   zri_link_arbiter -> zri_link -> zri_link_error_gen -> gt_txdata_out
--                                                                |
--   gt_rxdata_in -> zri_rx_msg_decoder --+                        |
--   SCL/SDA -> zri_register_access_handler (I2C) --> zri_cdc_word --> commands
--
-- Clocks: each capture unit samples in its own cu_Clk; the link runs on the
-- transmit user clock; commands arrive on the receive user clock (or, over
-- I2C, on the free-running initialisation clock) and cross into the link
-- clock through a small FIFO. The initialisation clock also times the
-- transceiver reset after configuration.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.zri_pkg.all;
use work.zri_cfg_pkg.all;
use work.zri_cfg_math_pkg.all;

entity zri_core is
   generic (
      g_WITH_DIAGNOSTIC      : natural := 0;   -- reserved: no diagnostic cores in this core
      g_WITH_ERROR_GENERATOR : natural := 0;   -- the link error generator with its VIO
      g_TXDIFFCTRL_DEFAULT   : std_logic_vector(c_LANES * c_TXDIFFCTRL_BITS - 1 downto 0) := (others => '0')
   );
   port (
      -- Capture units
      cu_Clk            : in    std_logic_vector(c_MAX_CU - 1 downto 0);
      cu_Trig           : in    t_cu_trig;
      cu_Data           : in    t_cu_data;
      cu_UserEventEn    : in    std_logic_vector(c_MAX_CU - 1 downto 0);
      cu_UserEventIn    : in    std_logic_vector(c_MAX_CU - 1 downto 0);
      cu_EventOut       : out   std_logic_vector(c_MAX_CU - 1 downto 0);
      -- Cross-triggering with other cores (timeClk, timeValue and
      -- clkDisable_i are taken for compatibility; the trigger time is the
      -- unit's own clock count since it was armed)
      timeClk           : in    std_logic;
      timeValue         : in    std_logic_vector(31 downto 0);
      crossTrig_i       : in    std_logic;
      crossTrig_o       : out   std_logic;
      clkDisable_i      : in    std_logic;
      -- Downstream link over I2C
      SCL               : in    std_logic;
      SDA               : inout std_logic;
      -- Transceiver interface
      gt_reset_out      : out   std_logic;
      gt_reset_rx_out   : out   std_logic;
      gt_reset_tx_out   : out   std_logic;
      gt_rate_sel_out   : out   std_logic_vector(3 downto 0);
      gt_txdata_out     : out   std_logic_vector(c_LINK_BITS - 1 downto 0);
      gt_txdiffctrl_out : out   std_logic_vector(c_LANES * c_TXDIFFCTRL_BITS - 1 downto 0);
      gt_rxpd_out       : out   std_logic_vector(2 * c_LANES - 1 downto 0);
      gt_rxpolarity_out : out   std_logic_vector(c_LANES - 1 downto 0);
      gt_refclk_in      : in    std_logic;
      gt_initclk_in     : in    std_logic;
      gt_txusrclk_in    : in    std_logic;
      gt_txresetdone_in : in    std_logic;
      gt_rxusrclk_in    : in    std_logic;
      gt_rxresetdone_in : in    std_logic;
      gt_rxdata_in      : in    std_logic_vector(c_GT_RX_DATA_WIDTH - 1 downto 0);
      gt_txdiffctrl_in  : in    std_logic_vector(c_LANES * c_TXDIFFCTRL_BITS - 1 downto 0);
      gt_txdiffctrl_ovrd: in    std_logic
   );
end entity zri_core;

architecture rtl of zri_core is
   constant NR_UNITS   : natural := minimum(c_CU_CNT, c_MAX_CU);
   constant SOURCES : natural := NR_UNITS + 1;  -- the units, then the core's status
   constant STATUS  : natural := NR_UNITS;

   -- Reset
   signal power_on      : unsigned(7 downto 0) := (others => '0');
   signal gt_reset      : std_logic := '1';
   signal link_rst      : std_logic;
   signal link_rst_src  : std_logic;
   signal cmd_rst       : std_logic;
   signal cmd_clk       : std_logic;

   -- Commands
   signal rx_word       : t_word;
   signal rx_valid      : std_logic;
   signal cmd_word      : t_word;
   signal cmd_valid     : std_logic;
   signal cmd_overflow  : std_logic;
   signal reg_write     : std_logic_vector(c_MAX_CU - 1 downto 0) := (others => '0');
   signal reg_addr      : std_logic_vector(7 downto 0) := (others => '0');
   signal reg_value     : std_logic_vector(15 downto 0) := (others => '0');
   signal status_req    : std_logic := '0';

   -- Sources of the link
   signal ids           : t_integer_array(0 to SOURCES - 1) := (others => 0);
   signal requests      : std_logic_vector(SOURCES - 1 downto 0);
   signal grants        : std_logic_vector(SOURCES - 1 downto 0);
   signal words         : t_word_array(0 to SOURCES - 1);
   signal valids        : std_logic_vector(SOURCES - 1 downto 0);
   signal lasts         : std_logic_vector(SOURCES - 1 downto 0);
   signal readys        : std_logic_vector(SOURCES - 1 downto 0);
   signal link_id       : std_logic_vector(3 downto 0);
   signal link_word     : t_word;
   signal link_valid    : std_logic;
   signal link_last     : std_logic;
   signal link_ready    : std_logic;
   signal framed        : std_logic_vector(c_LINK_BITS - 1 downto 0);

   -- Status stream
   type t_status_words is array (0 to 3) of t_word;
   signal status_index  : natural range 0 to 3 := 0;
   signal status_busy   : std_logic := '0';
   signal status_words  : t_status_words;

   -- Cross-triggering
   signal unit_clks     : std_logic_vector(maximum(1, NR_UNITS) - 1 downto 0) := (others => '0');
   signal unit_triggers : std_logic_vector(maximum(1, NR_UNITS) - 1 downto 0) := (others => '0');
   signal unit_cross    : std_logic_vector(maximum(1, NR_UNITS) - 1 downto 0);
begin

   ---------------------------------------------------------------------------
   -- Transceiver reset: held for 256 initialisation clocks after start-up.
   p_power_on : process (gt_initclk_in)
   begin
      if rising_edge(gt_initclk_in) then
         if power_on /= (7 downto 0 => '1') then
            power_on <= power_on + 1;
            gt_reset <= '1';
         else
            gt_reset <= '0';
         end if;
      end if;
   end process;

   gt_reset_out      <= gt_reset;
   gt_reset_rx_out   <= gt_reset;
   gt_reset_tx_out   <= gt_reset;
   gt_rate_sel_out   <= (others => '0');
   gt_rxpd_out       <= (others => '0');
   gt_rxpolarity_out <= (others => '0');
   gt_txdiffctrl_out <= gt_txdiffctrl_in when gt_txdiffctrl_ovrd = '1' else g_TXDIFFCTRL_DEFAULT;

   link_rst_src <= gt_reset or not gt_txresetdone_in;
   u_link_rst : entity work.zri_sync_reset port map (gt_txusrclk_in, link_rst_src, link_rst);

   ---------------------------------------------------------------------------
   -- Downstream commands
   g_rx_gt : if c_FULL_DUPLEX /= 0 generate
      signal rx_rst_src : std_logic;
   begin
      cmd_clk    <= gt_rxusrclk_in;
      rx_rst_src <= gt_reset or not gt_rxresetdone_in;
      u_rx_rst : entity work.zri_sync_reset port map (cmd_clk, rx_rst_src, cmd_rst);
      u_decoder : entity work.zri_rx_msg_decoder
         generic map (g_RX_WORDS => c_RX_WORDS)
         port map (
            clk       => cmd_clk,
            rx_ready  => gt_rxresetdone_in,
            rx_data   => gt_rxdata_in(32 * c_RX_WORDS - 1 downto 0),
            cmd_word  => rx_word,
            cmd_valid => rx_valid
         );
      SDA <= 'Z';
   end generate;

   g_rx_i2c : if c_FULL_DUPLEX = 0 generate
   begin
      cmd_clk <= gt_initclk_in;
      u_i2c_rst : entity work.zri_sync_reset port map (cmd_clk, gt_reset, cmd_rst);
      u_i2c : entity work.zri_register_access_handler
         port map (
            clk       => cmd_clk,
            rst       => cmd_rst,
            SCL       => SCL,
            SDA       => SDA,
            cmd_word  => rx_word,
            cmd_valid => rx_valid
         );
   end generate;

   u_commands : entity work.zri_cdc_word
      port map (
         wr_clk   => cmd_clk,
         wr_rst   => cmd_rst,
         wr_en    => rx_valid,
         wr_word  => rx_word,
         overflow => cmd_overflow,
         rd_clk   => gt_txusrclk_in,
         rd_rst   => link_rst,
         rd_en    => '1',
         rd_word  => cmd_word,
         rd_valid => cmd_valid
      );

   p_dispatch : process (gt_txusrclk_in)
      variable unit : natural;
   begin
      if rising_edge(gt_txusrclk_in) then
         reg_write  <= (others => '0');
         status_req <= '0';
         if link_rst = '0' and cmd_valid = '1' then
            unit      := to_integer(unsigned(cmd_word(27 downto 24)));
            reg_addr  <= cmd_word(23 downto 16);
            reg_value <= cmd_word(15 downto 0);
            if cmd_word(27 downto 24) = c_CORE_UNIT then
               if to_integer(unsigned(cmd_word(23 downto 16))) = c_REG_STATUS_REQ then
                  status_req <= '1';
               end if;
            elsif unit < NR_UNITS then
               reg_write(unit) <= '1';
            end if;
         end if;
      end if;
   end process;

   ---------------------------------------------------------------------------
   -- Capture units
   g_units : for i in 0 to NR_UNITS - 1 generate
      u_unit : entity work.zri_capture_unit
         generic map (g_UNIT => i)
         port map (
            clk           => cu_Clk(i),
            trig          => cu_Trig(i),
            data          => cu_Data(i),
            user_event_en => cu_UserEventEn(i),
            user_event_in => cu_UserEventIn(i),
            event_out     => cu_EventOut(i),
            cross_trig_in => unit_cross(i),
            trigger_out   => unit_triggers(i),
            link_clk      => gt_txusrclk_in,
            link_rst      => link_rst,
            reg_write     => reg_write(i),
            reg_addr      => reg_addr,
            reg_value     => reg_value,
            rd_request    => requests(i),
            rd_grant      => grants(i),
            rd_word       => words(i),
            rd_valid      => valids(i),
            rd_last       => lasts(i),
            rd_ready      => readys(i)
         );
      ids(i)       <= i;
      unit_clks(i) <= cu_Clk(i);
   end generate;

   g_unused : for i in NR_UNITS to c_MAX_CU - 1 generate
      cu_EventOut(i) <= '0';
   end generate;

   ---------------------------------------------------------------------------
   -- Status stream of the core
   status_words(0) <= c_PKT_STATUS & c_CORE_UNIT & x"0" & "000" & cmd_overflow & x"0003";
   status_words(1) <= x"0000" & c_CU_PRESENCE;
   status_words(2) <= std_logic_vector(to_unsigned(c_GT_RX_DATA_WIDTH, 8)) &
                      std_logic_vector(to_unsigned(c_GT_DATA_WIDTH, 8)) &
                      std_logic_vector(to_unsigned(c_LINK_WIDTH, 8)) &
                      std_logic_vector(to_unsigned(NR_UNITS, 8));
   status_words(3) <= x"0001" & std_logic_vector(to_unsigned(c_FULL_DUPLEX, 8)) &
                      std_logic_vector(to_unsigned(c_WITH_CROSS_TRIG, 8));

   p_status : process (gt_txusrclk_in)
   begin
      if rising_edge(gt_txusrclk_in) then
         if link_rst = '1' then
            status_busy  <= '0';
            status_index <= 0;
         elsif status_busy = '0' then
            if grants(STATUS) = '1' then
               status_busy  <= '1';
               status_index <= 0;
            end if;
         elsif readys(STATUS) = '1' then
            if status_index = 3 then
               status_busy <= '0';
            else
               status_index <= status_index + 1;
            end if;
         end if;
      end if;
   end process;

   p_status_request : process (gt_txusrclk_in)
   begin
      if rising_edge(gt_txusrclk_in) then
         if link_rst = '1' or grants(STATUS) = '1' then
            requests(STATUS) <= '0';
         elsif status_req = '1' then
            requests(STATUS) <= '1';
         end if;
      end if;
   end process;

   ids(STATUS)    <= 15;
   words(STATUS)  <= status_words(status_index);
   valids(STATUS) <= status_busy;
   lasts(STATUS)  <= '1' when status_index = 3 else '0';

   ---------------------------------------------------------------------------
   -- Upstream link
   u_arbiter : entity work.zri_link_arbiter
      generic map (g_SOURCES => SOURCES)
      port map (
         clk        => gt_txusrclk_in,
         rst        => link_rst,
         ids        => ids,
         requests   => requests,
         grants     => grants,
         words      => words,
         valids     => valids,
         lasts      => lasts,
         readys     => readys,
         link_id    => link_id,
         link_word  => link_word,
         link_valid => link_valid,
         link_last  => link_last,
         link_ready => link_ready
      );

   u_link : entity work.zri_link
      generic map (g_LINK_WORDS => c_LINK_WORDS)
      port map (
         clk       => gt_txusrclk_in,
         rst       => link_rst,
         src_id    => link_id,
         src_word  => link_word,
         src_valid => link_valid,
         src_last  => link_last,
         src_ready => link_ready,
         link_data => framed
      );

   u_errors : entity work.zri_link_error_gen
      generic map (g_ENABLE => g_WITH_ERROR_GENERATOR, g_LINK_WORDS => c_LINK_WORDS)
      port map (clk => gt_txusrclk_in, data_in => framed, data_out => gt_txdata_out);

   ---------------------------------------------------------------------------
   -- Cross-triggering
   u_cross : entity work.zri_cross_trig
      generic map (g_UNITS => maximum(1, NR_UNITS), g_ENABLE => c_WITH_CROSS_TRIG)
      port map (
         link_clk      => gt_txusrclk_in,
         unit_clks     => unit_clks,
         unit_triggers => unit_triggers,
         unit_cross    => unit_cross,
         crossTrig_i   => crossTrig_i,
         crossTrig_o   => crossTrig_o
      );

end architecture rtl;
